T
A[] not Coord.bad
.
F
E<> Coord.bad
.
T
E<> P1.apply and P2.finished
.
F
E<> P1.waiting and P2.apply
.
T
A[] P1.apply imply Coord.z == 0
.
T
A[] not deadlock
.
F
E<> deadlock
.
T
Coord.sent --> Coord.wait
.
