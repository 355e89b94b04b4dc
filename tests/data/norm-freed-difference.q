T
E<> P.B
.
T
E<> P.C
.
T
E<> P.D
.
F
A[] not P.D
.
F
E<> P.D and x - z > 0
.
