T
E<> P.U
.
F
E<> deadlock
.
T
A[] not deadlock
.
T
E[] not deadlock
.
F
A<> deadlock
.
T
E<> P.U and not deadlock
.
F
E<> P.U and deadlock
.
T
deadlock --> P.I
.
