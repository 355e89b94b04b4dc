T
E<> P.B
.
T
E<> P.C
.
T
A[] P.A imply y <= K
.
F
E<> P.A and y > K
.
T
E<> P.B and y == K
.
F
E<> P.B and y - z < K
.
T
E<> P.C and y > K
.
F
E<> P.C and z < 1
.
