T
E<> R.B and S.B
.
F
E<> R.B and S.A
.
T
A[] not (R.B and S.A)
.
F
A<> R.B
.
T
E[] R.A
.
