F
E[] P.x <= 5
.
T
A<> P.x > 5
.
T
E[] P.x >= 0
.
