T
E[] y <= 4
.
F
A<> y > 4
.
F
P.A --> y > 4
.
F
E<> P.B
.
