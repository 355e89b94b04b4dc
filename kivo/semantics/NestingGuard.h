#ifndef OSTREL_KIVO_SEMANTICS_NESTING_GUARD_H
#define OSTREL_KIVO_SEMANTICS_NESTING_GUARD_H

#include <cstdint>

namespace KIVO {

// Counts the nesting of a recursive computation and refuses it past a limit, so that a
// deep input ends in the exception Refusal instead of exhausting the native stack.
template <typename Refusal>
class NestingGuard {
public:
    NestingGuard(int32_t& depth, int32_t limit) : depth(depth) {
        if (++depth > limit) {
            --depth;
            throw Refusal();
        }
    }
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int32_t& depth;
};

} // namespace KIVO

#endif
