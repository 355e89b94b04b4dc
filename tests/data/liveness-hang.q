T
E[] not P2.L2
.
F
A<> P2.L2
.
