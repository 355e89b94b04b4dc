T
E[] (not deadlock or P.C)
.
T
E[] (P.C or not deadlock)
.
T
A<> (deadlock and x > 5)
.
T
A<> (x > 5 and deadlock)
.
T
P.A --> (deadlock and P.C)
.
T
P.A --> (P.C and deadlock)
.
F
E[] (not deadlock or x <= 5)
.
F
E[] (x <= 5 or not deadlock)
.
T
A<> (deadlock and P.C)
.
T
A<> (P.B or (deadlock and x > 5))
.
T
A<> ((x > 5 and deadlock) or P.B)
.
T
E[] (not deadlock or x >= 5)
.
T
E[] (x >= 5 or not deadlock)
.
T
not deadlock --> (deadlock and x > 5)
.
T
(deadlock or P.C) --> x > 7
.
T
(P.C or deadlock) --> x > 7
.
