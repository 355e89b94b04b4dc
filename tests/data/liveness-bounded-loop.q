F
E[] P.A
.
T
A<> P.B
.
T
P.A --> P.B
.
