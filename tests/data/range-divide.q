F
E<> P.L1
.
T
E<> c == 5 and x >= 10
.
F
E<> c == 5 and x < 10
.
