#ifndef OSTREL_KIVO_SEMANTICS_RANGE_H
#define OSTREL_KIVO_SEMANTICS_RANGE_H

#include <cstdint>
#include <limits>

namespace KIVO {

// An inclusive integer interval. The empty range is [largest int, smallest int], so a
// join over a list can start from it; any range with upper < lower is empty.
struct range_t {
    int32_t lower = std::numeric_limits<int32_t>::max();
    int32_t upper = std::numeric_limits<int32_t>::min();

    constexpr range_t() = default;
    constexpr explicit range_t(int32_t v) : lower(v), upper(v) {}
    constexpr range_t(int32_t l, int32_t u) : lower(l), upper(u) {}

    constexpr bool operator==(const range_t& o) const { return lower == o.lower && upper == o.upper; }
    constexpr bool operator!=(const range_t& o) const { return !(*this == o); }

    constexpr range_t intersect(const range_t& o) const {
        return {lower > o.lower ? lower : o.lower, upper < o.upper ? upper : o.upper};
    }
    constexpr range_t join(const range_t& o) const {
        return {lower < o.lower ? lower : o.lower, upper > o.upper ? upper : o.upper};
    }
    constexpr bool contains(int32_t v) const { return lower <= v && v <= upper; }
    constexpr bool contains(const range_t& r) const { return lower <= r.lower && r.upper <= upper; }
    constexpr bool isEmpty() const { return upper < lower; }
};

} // namespace KIVO

#endif
