T
E<> deadlock
.
F
A[] not deadlock
.
F
A[] deadlock
.
T
E<> not deadlock
.
F
E<> deadlock and x < 1
.
F
E<> x < 1 and deadlock
.
T
E<> deadlock and x > 3
.
T
E<> x > 3 and deadlock
.
F
E<> not deadlock and x > 2
.
F
E<> x > 2 and not deadlock
.
T
E<> x <= 2 and not deadlock
.
T
A[] (not deadlock or x > 2)
.
T
A[] (x > 2 or not deadlock)
.
T
A[] (deadlock or x <= 2)
.
T
A[] (x <= 2 or deadlock)
.
F
A[] (deadlock or x < 2)
.
F
A[] (x < 2 or deadlock)
.
T
deadlock --> x > 5
.
T
deadlock and x < 1 --> x > 100
.
T
x > 2 --> deadlock
.
F
E[] deadlock
.
T
A<> not deadlock
.
