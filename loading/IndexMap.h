#ifndef OSTREL_LOADING_INDEX_MAP_H
#define OSTREL_LOADING_INDEX_MAP_H

#include <cstdint>
#include <map>
#include <utility>

#include "kivo/semantics/Symbol.h"

// The table index of every symbol that model flattening declares, keyed by (scope, symbol):
// the scope is the 0-based process index, or kGlobal for the global declarations. An array
// or record has one entry, for its first scalar; elements and fields are found by offset.
// Compiled code reaches every name through getIndex.
class IndexMap {
public:
    static constexpr int32_t kGlobal = -1;

    // Enters or overwrites the entry.
    void setIndex(int32_t scope, const KIVO::symbol_t& symbol, int32_t index);
    // The entry of (scope, symbol), else the global one of the symbol. A symbol without
    // either is a fault of the caller: Bug, and the map stays unchanged.
    int32_t getIndex(int32_t scope, const KIVO::symbol_t& symbol) const;
    bool contains(int32_t scope, const KIVO::symbol_t& symbol) const;
    void clear() { entries.clear(); }

private:
    std::map<std::pair<int32_t, KIVO::symbol_t>, int32_t> entries;
};

#endif
