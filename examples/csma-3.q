T
E<> S1.transm and S2.transm
.
T
A[] not (S1.transm and S2.transm and Bus.idle)
.
T
A[] not deadlock
.
