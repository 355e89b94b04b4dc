T
E<> P.U and deadlock and x < 1
.
T
E<> x < 1 and deadlock and P.U
.
T
E<> x > 2 and deadlock
.
T
E<> deadlock and x > 2
.
F
E<> not deadlock and P.U and x > 1
.
F
E<> P.U and x < 1 and not deadlock
.
T
E<> P.U and not deadlock
.
F
E<> P.I and deadlock
.
T
A[] (not P.U or deadlock or x == 1)
.
T
A[] (x == 1 or deadlock or not P.U)
.
F
A[] (deadlock or x < 1 or not P.U)
.
F
A[] (P.U imply deadlock)
.
F
P.U and x < 1 and deadlock --> P.I
.
T
deadlock and P.I --> x > 5
.
F
not deadlock and x < 1 --> x > 0
.
