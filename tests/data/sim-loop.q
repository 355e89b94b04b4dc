T
E[] P.A or P.B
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
A[] not deadlock
.
F
E<> deadlock
.
