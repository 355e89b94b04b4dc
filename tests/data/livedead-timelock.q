T
E[] (not deadlock or P.C)
.
T
E[] (P.C or not deadlock)
.
F
A<> (deadlock and x > 5)
.
F
A<> (x > 5 and deadlock)
.
F
P.A --> (deadlock and P.C)
.
F
P.A --> (P.C and deadlock)
.
T
E[] (not deadlock or x <= 5)
.
T
E[] (x <= 5 or not deadlock)
.
F
A<> (deadlock and P.C)
.
F
A<> (P.B or (deadlock and x > 5))
.
F
A<> ((x > 5 and deadlock) or P.B)
.
T
E[] (not deadlock or x >= 5)
.
T
E[] (x >= 5 or not deadlock)
.
F
not deadlock --> (deadlock and x > 5)
.
F
(deadlock or P.C) --> x > 7
.
F
(P.C or deadlock) --> x > 7
.
