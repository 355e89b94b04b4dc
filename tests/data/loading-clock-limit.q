T or refused
E<> P.B
.
T or refused
E<> P.C
.
T or refused
A[] P.A imply y <= K
.
F or refused
E<> P.A and y > K
.
T or refused
E<> P.B and y == K
.
F or refused
E<> P.B and y - z < K
.
T or refused
E<> P.C and y > K
.
F or refused
E<> P.C and z < 1
.
