/*
 * Stores table indices under (scope, symbol) pairs in an ordered map; a lookup from a process
 * scope falls back to the global scope.
 */
#include "loading/IndexMap.h"

#include "model/base/Bug.h"

void IndexMap::setIndex(int32_t scope, const KIVO::symbol_t& symbol, int32_t index) {
    entries[{scope, symbol}] = index;
}

int32_t IndexMap::getIndex(int32_t scope, const KIVO::symbol_t& symbol) const {
    auto it = entries.find({scope, symbol});
    if (it == entries.end()) it = entries.find({kGlobal, symbol});
    if (it == entries.end()) {
        throw Bug("No table index for %s", symbol.empty() ? "(none)" : symbol.getName().c_str());
    }
    return it->second;
}

bool IndexMap::contains(int32_t scope, const KIVO::symbol_t& symbol) const {
    // Checks the given scope only, without the global fallback that getIndex uses.
    return entries.count({scope, symbol}) > 0;
}
