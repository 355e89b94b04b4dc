#pragma once

// The hash functions of the whole system: the lookup2 mix with the golden-ratio
// start constant, in 32-bit unsigned arithmetic. Store order and bit-state search
// depend on the exact values, so neither function may change.

#include <cstddef>
#include <cstdint>

// Over length bytes, taken little-endian into 32-bit words (independent of the host).
uint32_t hash_bytes(const void* key, size_t length, uint32_t initval);

// Over length 32-bit words; the length is counted in words.
uint32_t hash_words(const uint32_t* key, size_t length, uint32_t initval);
