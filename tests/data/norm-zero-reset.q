T
E<> P.B
.
F
A[] not P.B
.
