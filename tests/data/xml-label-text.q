F
E<> P.B
.
T
E<> P.C and v == 2
.
F
E<> P.A and x > 3
.
T
A[] not P.B
.
T
E<> deadlock
.
