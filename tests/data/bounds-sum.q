T
E<> P.B
.
T
E<> P.B and y == 536870912
.
F
E<> P.B and x < 536870912
.
T
E<> deadlock
.
F
A[] not deadlock
.
T
E[] P.A
.
F
A<> P.B
.
F
P.A --> P.B
.
