/*
 * Caps RLIMIT_AS at three quarters of physical memory. It never exceeds the hard limit and never
 * raises a soft limit already below the cap.
 */
#include "server/MemoryLimit.h"

#include <sys/resource.h>
#include <unistd.h>

void limitAddressSpace() {
#ifndef OSTREL_SANITIZE
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return;
    rlim_t physical = static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize);
    // Dividing first keeps the product from overflowing. With 16 GiB of physical memory the cap is
    // 4 GiB * 3 = 12 GiB.
    rlim_t cap = physical / 4 * 3;
    struct rlimit current;
    if (getrlimit(RLIMIT_AS, &current) != 0) return;
    if (current.rlim_max != RLIM_INFINITY && current.rlim_max < cap) cap = current.rlim_max;
    // A soft limit already below the cap is left as it is.
    if (current.rlim_cur != RLIM_INFINITY && current.rlim_cur < cap) return;
    struct rlimit wanted = {cap, current.rlim_max};
    setrlimit(RLIMIT_AS, &wanted);
#endif
}
