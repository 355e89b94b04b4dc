F
E[] (P.I0 or P.I1 or P.C or P.A or (P.B and y >= 3))
.
T
A<> not (P.I0 or P.I1 or P.C or P.A or (P.B and y >= 3))
.
T
P.I1 --> not (P.I0 or P.I1 or P.C or P.A or (P.B and y >= 3))
.
T
E[] (P.I0 or P.I1 or P.C or P.A or P.B)
.
