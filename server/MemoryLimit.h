#ifndef OSTREL_SERVER_MEMORY_LIMIT_H
#define OSTREL_SERVER_MEMORY_LIMIT_H

// Caps the process's address space at a share of physical memory. A 64-bit process is
// otherwise killed by the system before an allocation fails; with the cap, exhaustion
// arrives as std::bad_alloc and the client gets the out-of-memory reply. Does nothing
// under the sanitizers, whose shadow memory needs a vast address space.
void limitAddressSpace();

#endif
