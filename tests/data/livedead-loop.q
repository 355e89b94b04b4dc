T
E[] not deadlock
.
F
A<> deadlock
.
T
E[] not deadlock and x < 1
.
T
E[] x < 1 and not deadlock
.
F
E[] not deadlock and x > 2
.
F
A<> (deadlock or x > 1)
.
F
A<> (x > 1 or deadlock)
.
F
E[] deadlock
.
F
E[] deadlock and x > 3
.
T
A<> not deadlock
.
F
not deadlock --> deadlock
.
