T
E<> i == 2
.
T
E<> i == 3
.
F
E<> i == 4
.
T
E<> deadlock
.
T
A[] i <= 3
.
