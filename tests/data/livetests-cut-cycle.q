T
E[] P.x <= 3
.
F
A<> P.x > 3
.
