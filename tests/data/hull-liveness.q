F
A<> P.G
.
T
E[] not P.G
.
T
E<> P.H
.
F
P.S --> P.G
.
