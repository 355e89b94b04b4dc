F
A[] not (P1.cs and P2.cs)
.
T
E<> P1.cs
.
T
E<> P1.cs and P2.cs
.
T
A[] not deadlock
.
