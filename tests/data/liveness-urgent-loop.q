T
E[] T.A
.
F
A<> T.B
.
F
T.A --> T.B
.
