T
E[] P.A
.
F
A<> P.B
.
F
P.A --> P.B
.
F
E<> P.B
.
