F
E[] (P.I0 or P.I1 or P.A or P.C or (P.B and y >= 2))
.
T
A<> not (P.I0 or P.I1 or P.A or P.C or (P.B and y >= 2))
.
T
P.I0 --> not (P.I0 or P.I1 or P.A or P.C or (P.B and y >= 2))
.
T
P.I1 --> not (P.I0 or P.I1 or P.A or P.C or (P.B and y >= 2))
.
