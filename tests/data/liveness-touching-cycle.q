T
E[] (P.I1 or P.C or x < 1 or (P.A and y >= 3) or P.B)
.
F
A<> not (P.I1 or P.C or x < 1 or (P.A and y >= 3) or P.B)
.
