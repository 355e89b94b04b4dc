#ifndef OSTREL_ENGINE_PW_DISCRETEHASH_H
#define OSTREL_ENGINE_PW_DISCRETEHASH_H

#include <cstdint>

class GlobalState;

// The hash of a state's discrete part: hash_words over the non-hidden variable values,
// started from hash_bytes over the location indices as 16-bit little-endian values
// (started from 0). Hidden variables and the zone do not enter it. It selects the bucket
// of a waiting state and starts the bit-state hash.
uint32_t discreteHash(const GlobalState& state);

#endif
