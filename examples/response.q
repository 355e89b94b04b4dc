T
A[] Client.waiting imply Client.c <= 4
.
T
Client.waiting --> Client.done
.
T
Server.busy --> Server.ready
.
T
A<> Client.done
.
F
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
