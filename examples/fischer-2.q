T
A[] not (P1.cs and P2.cs)
.
T
E<> P1.cs
.
F
E<> P1.cs and P2.cs
.
T
A[] not deadlock
.
