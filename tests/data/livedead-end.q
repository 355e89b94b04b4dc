F
E[] not deadlock
.
T
A<> deadlock
.
F
E[] not deadlock and x <= 5
.
F
E[] x <= 5 and not deadlock
.
T
A<> (deadlock or x > 1)
.
T
A<> (x > 1 or deadlock)
.
F
E[] deadlock
.
T
A<> not deadlock
.
F
E[] x >= 0 and deadlock
.
T
E[] x >= 0
.
T
not deadlock --> deadlock
.
T
deadlock --> x > 5
.
T
E<> deadlock
.
F
A[] not deadlock
.
