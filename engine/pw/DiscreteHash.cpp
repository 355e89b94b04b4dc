#include "engine/pw/DiscreteHash.h"

#include <vector>

#include "constraints/Hash.h"
#include "model/GlobalState.h"
#include "model/IntegerInfo.h"
#include "model/IntegerVector.h"

uint32_t discreteHash(const GlobalState& state) {
    int n = state.getProcessCount();
    // Bytes spelled out so that the hash does not depend on the host's byte order.
    uint8_t small[64];
    std::vector<uint8_t> large;
    uint8_t* bytes = small;
    if (2 * n > int(sizeof small)) {
        large.resize(size_t(2 * n));
        bytes = large.data();
    }
    for (int i = 0; i < n; ++i) {
        uint16_t location = uint16_t(state.location(i));
        bytes[2 * i] = uint8_t(location);
        bytes[2 * i + 1] = uint8_t(location >> 8);
    }
    uint32_t h = hash_bytes(bytes, size_t(2 * n), 0);
    const IntegerVector* values = state.getValuation();
    return hash_words(reinterpret_cast<const uint32_t*>(values->values()),
                      size_t(IntegerInfo::nonHiddenCount()), h);
}
