T
E<> P.B
.
F
E<> P.A and P.x > 0
.
T
E<> P.B and P.x > 0
.
T
A[] (P.A imply P.x == 0)
.
F
E[] P.A
.
T
A<> P.B
.
T
P.A --> P.B
.
T
E<> deadlock
.
F
A[] not deadlock
.
F
E<> P.A and deadlock
.
F
E[] not deadlock
.
