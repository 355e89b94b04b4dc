T
E<> P.T
.
F
A[] not P.T
.
T
A[] true
.
F
P.T --> P.A
.
