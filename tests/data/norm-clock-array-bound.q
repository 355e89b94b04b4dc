F
E<> P.B
.
T
E<> P.E
.
T
A[] not P.B
.
F
E<> P.D and x[0] - x[1] < 2
.
T
E<> P.D and x[0] - x[1] >= 2
.
