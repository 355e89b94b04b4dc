T
E<> P.D
.
T
E<> P.C and y >= 1073741822
.
F
E<> P.C and x < 5
.
T
E<> deadlock
.
F
A[] not deadlock
.
T
A[] (P.C imply x >= 1073741822)
.
