F
E<> P.A and x > 0
.
T
E<> P.B and x > 0
.
T
A[] (P.A imply x == 0)
.
F
E<> P.B and W.A
.
T
E<> deadlock
.
F
E[] not deadlock
.
T
P.A --> P.B
.
