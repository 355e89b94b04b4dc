T
E[] true
.
T
A[] not deadlock
.
F
E<> deadlock
.
T
E<> x == 536870912
.
F
E[] x < 536870912
.
