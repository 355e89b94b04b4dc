F
E<> P.B
.
T
A[] not P.B
.
T
E<> P.C and y - x >= 5
.
F
E<> P.C and y - x < 5
.
