T
E<> n == 3
.
T
E<> n == 3 and x == 268435456
.
F
E<> n == 4
.
T
A[] n <= 3
.
T
E<> deadlock
.
F
A[] not deadlock
.
F
E[] n < 3
.
T
E[] n <= 3
.
