T
E<> P.T
.
T
A[] true
.
