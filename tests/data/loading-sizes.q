T
E<> P1.a[1] == 1
.
F
E<> P1.a[0] == 1
.
T
E<> P2.a[2] == 1 and P1.a[1] == 1
.
T
E<> P1.m[1][2] == 2 and P2.m[2][3] == 3
.
F
E<> P2.m[2][3] == 3 and P1.A
.
T
E<> P1.b
.
T
A[] P2.c[2] <= 3
.
T
A[] P1.B imply P1.b == 2
.
F
E<> P1.A and P2.B
.
T
E<> P1.B and x > P1.b
.
F
E<> P1.B and x < P1.b
.
F
E<> P2.B and x < P2.b
.
T
A[] P2.c[2] == 3 imply x >= 3
.
T
E<> P1.B and P1.a[P1.b - 1] == 1
.
T
E<> P2.m[P2.b - 1][P2.b] == P2.c[2]
.
