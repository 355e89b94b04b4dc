T
E<> P.B
.
F
E<> P.C
.
T
A[] not P.C
.
F
A[] not P.B
.
T
E[] P.A
.
F
E[] P.C
.
F
A<> P.B
.
T
A<> P.A
.
F
P.A --> P.B
.
T
P.A --> P.A
.
T
P.C --> P.A
.
T
E<> v == 1
.
F
E<> v == 2
.
F
A[] not deadlock
.
T
E<> deadlock
.
