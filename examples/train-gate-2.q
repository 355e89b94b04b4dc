T
A[] not ((T1.cross and not Gate.down) or (T2.cross and not Gate.down))
.
T
E<> T1.cross
.
T
T1.near --> T1.cross
.
T
A[] not deadlock
.
