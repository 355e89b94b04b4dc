T
E[] (P.C or x < 2 or P.I1 or (P.B and y >= 4))
.
F
E[] (P.C or x < 2 or P.I1 or (P.B and y > 4))
.
