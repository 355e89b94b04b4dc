T
E<> R0.B
.
F
E<> R1.B
.
F
E<> Snd.B and R0.A
.
T
A[] not (Snd.C and R0.B)
.
T
E<> K.K2 and Snd.C
.
F
A<> K.K2
.
T
E[] K.K0
.
T
E<> deadlock
.
