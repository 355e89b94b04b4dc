F
E[] y <= 2
.
T
A<> y > 2
.
T
P.A --> y > 2
.
T
E<> Q.B
.
