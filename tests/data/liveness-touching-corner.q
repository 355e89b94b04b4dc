T
E[] (P.I1 or P.C or (P.B and x < 1) or (P.B and y >= 3))
.
F
A<> not (P.I1 or P.C or (P.B and x < 1) or (P.B and y >= 3))
.
T
E[] (P.I1 or P.C or (P.B and x <= 1) or (P.B and y >= 3))
.
F
E[] (P.I1 or P.C or (P.B and x < 1) or (P.B and y > 3))
.
T
P.B --> (P.X or P.C or (x >= 1 and y < 3))
.
