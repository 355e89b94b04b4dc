#include "engine/pw/DiscreteHash.h"

#include <bit>
#include <vector>

#include "constraints/Hash.h"
#include "model/states/GlobalState.h"
#include "model/states/IntegerVector.h"
#include "model/tables/IntegerInfo.h"

uint32_t discreteHash(const GlobalState& state) {
    int n = state.getProcessCount();
    size_t length = 2 * size_t(n);
    uint32_t h;
    if constexpr (std::endian::native == std::endian::little) {
        // The 16-bit locations already lie in memory as the little-endian bytes hashed.
        h = hash_bytes(state.getLocations(), length, 0);
    } else {
        std::vector<uint8_t> bytes(length);
        for (int i = 0; i < n; ++i) {
            uint16_t location = uint16_t(state.location(i));
            bytes[2 * size_t(i)] = uint8_t(location);
            bytes[2 * size_t(i) + 1] = uint8_t(location >> 8);
        }
        h = hash_bytes(bytes.data(), length, 0);
    }
    // Signed and unsigned views of the values may alias.
    return hash_words(reinterpret_cast<const uint32_t*>(state.getValuation()->values()),
                      size_t(IntegerInfo::nonHiddenCount()), h);
}
