#ifndef OSTREL_KIVO_SEMANTICS_POSITION_H
#define OSTREL_KIVO_SEMANTICS_POSITION_H

#include <cstdint>

namespace KIVO {

// A span of source text: lines and columns count from 1, columns in bytes, and the last
// column is exclusive (one past the last character). -1 in all four fields means no
// position. The field names match the location type a generated parser expects, so the
// grammar can use this type for its locations directly.
struct position_t {
    int32_t first_line = -1;
    int32_t first_column = -1;
    int32_t last_line = -1;
    int32_t last_column = -1;

    bool operator==(const position_t&) const = default;
};

} // namespace KIVO

#endif
