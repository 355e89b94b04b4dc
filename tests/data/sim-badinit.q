F
E<> true
.
F
E<> P.A
.
T
A[] false
.
F
E[] true
.
T
A<> false
.
T
P.A --> false
.
F
E<> deadlock
.
T
A[] not deadlock
.
