F
A[] not Coord.bad
.
T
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
F
A[] not deadlock
.
T
E<> deadlock
.
F
Coord.sent --> Coord.wait
.
