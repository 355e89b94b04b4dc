F
E<> P.B
.
T
E<> P.D
.
T
A[] not P.B
.
F
E<> P.C and x - y > 3
.
T
E<> P.D and x - y == 3
.
