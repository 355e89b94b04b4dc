T
E[] P.x <= 1
.
F
A<> P.x > 1
.
