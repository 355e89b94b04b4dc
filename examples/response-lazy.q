F
A[] Client.waiting imply Client.c <= 4
.
F
Client.waiting --> Client.done
.
F
Server.busy --> Server.ready
.
F
A<> Client.done
.
T
E[] not Client.done
.
T
A<> Server.busy
.
F
E[] Server.ready
.
T
E[] Client.c <= 5
.
F
A[] Client.c <= 5
.
T
A[] not deadlock
.
