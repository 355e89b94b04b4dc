/*
 * Stores constants in a function-local static vector; both adders return the index where their
 * values begin.
 */
#include "model/tables/ConstantInfo.h"

#include <vector>

namespace {
std::vector<int32_t>& constants() {
    static std::vector<int32_t> table;
    return table;
}
}  // namespace

int ConstantInfo::add(int32_t value) {
    constants().push_back(value);
    return size() - 1;
}

// With three constants stored, adding two returns 3 and fills indices 3 and 4; a count of zero
// still returns size().
int ConstantInfo::addRange(const int32_t* values, std::size_t count) {
    int first = size();
    constants().insert(constants().end(), values, values + count);
    return first;
}

int32_t ConstantInfo::get(int index) { return constants()[index]; }

int ConstantInfo::size() { return static_cast<int>(constants().size()); }

void ConstantInfo::clear() { constants().clear(); }
