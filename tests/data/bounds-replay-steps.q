T
E<> i == 2
.
F
E<> i == 3
.
T
E<> deadlock
.
T
A[] i <= 2
.
