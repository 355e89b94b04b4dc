#ifndef OSTREL_SERVER_MODEL_CHECKER_OPTIONS_H
#define OSTREL_SERVER_MODEL_CHECKER_OPTIONS_H

#include <cstdint>

// The nine-word option record every new ModelChecker copies. Words that no option sets
// keep their initial values.
struct ModelCheckerOptions {
    int32_t representation = 1;  // 0 hashing, 1 constraint-reduced, 2 bit-state, 3 convex hull
    int32_t order = 0;           // 0 breadth first, 1 depth first
    int32_t trace = 0;           // 0 none, 1 some, 2 shortest, 3 fastest
    int32_t exactRelation = 1;
    int32_t reduction = 1;       // store-flag rule 0, 1 or 2
    int32_t hashTableSize = 65536;
    int32_t bitStateTableSize = 16384;
    int32_t reserved = 0;
    int32_t flags = 0;  // byte 0 warnings, byte 1 reuse, byte 2 verbose

    // A flag on, as setReuse stores it; any other value but 0 in its byte is on too.
    static constexpr int32_t kReuseFlag = 0x100;
    static constexpr int32_t kVerboseFlag = 0x10000;

    bool warnings() const { return (flags & 0xff) != 0; }
    bool reuse() const { return ((flags >> 8) & 0xff) != 0; }
    bool verbose() const { return ((flags >> 16) & 0xff) != 0; }
    void setReuse(bool on) {
        flags = static_cast<int32_t>((static_cast<uint32_t>(flags) & ~0xff00u) | (on ? uint32_t(kReuseFlag) : 0u));
    }
};

#endif
