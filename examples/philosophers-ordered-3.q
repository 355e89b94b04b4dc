T
A[] not deadlock
.
F
E<> deadlock
.
F
E<> P1.one and P2.one and P3.one
.
F
E<> deadlock and not (P1.one and P2.one and P3.one)
.
T
E<> P1.eat
.
T
A[] not (P1.eat and P2.eat)
.
F
P1.one --> P1.eat
.
