T
E<> i == 200
.
F
E<> i == 301
.
T
E<> deadlock
.
T
A[] i <= 300
.
