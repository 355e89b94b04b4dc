/*
 * Both hashes add three 32-bit words at a time into a, b and c and stir them with mix, then fold
 * the total length and any leftover into one last mix; c is the result. hash_bytes builds its
 * words from bytes, lowest byte first.
 */
#include "constraints/Hash.h"

namespace {

constexpr uint32_t GOLDEN_RATIO = 0x9e3779b9u;

inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

inline uint32_t littleEndianWord(const unsigned char* k) {
  return uint32_t(k[0]) | (uint32_t(k[1]) << 8) | (uint32_t(k[2]) << 16) | (uint32_t(k[3]) << 24);
}

}  // namespace

uint32_t hash_bytes(const void* key, size_t length, uint32_t initval) {
  const unsigned char* k = static_cast<const unsigned char*>(key);
  uint32_t a = GOLDEN_RATIO;
  uint32_t b = GOLDEN_RATIO;
  uint32_t c = initval;
  size_t len = length;
  // An empty key skips this loop and the switch, so only initval and the length reach the final
  // mix.
  while (len >= 12) {
    a += littleEndianWord(k);
    b += littleEndianWord(k + 4);
    c += littleEndianWord(k + 8);
    mix(a, b, c);
    k += 12;
    len -= 12;
  }
  // The length wraps to 32 bits; the low byte of c is kept free for it.
  c += static_cast<uint32_t>(length);
  // Each leftover byte (0 to 11) lands where it would sit in a full block, except that c's bytes
  // move up one, as its low byte holds the length; with 5 left, k[4] goes to b and k[0..3] to a.
  switch (len) {
    case 11: c += uint32_t(k[10]) << 24; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 16; [[fallthrough]];
    case 9: c += uint32_t(k[8]) << 8; [[fallthrough]];
    case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
  }
  mix(a, b, c);
  return c;
}

uint32_t hash_words(const uint32_t* key, size_t length, uint32_t initval) {
  const uint32_t* k = key;
  uint32_t a = GOLDEN_RATIO;
  uint32_t b = GOLDEN_RATIO;
  uint32_t c = initval;
  size_t len = length;
  while (len >= 3) {
    a += k[0];
    b += k[1];
    c += k[2];
    mix(a, b, c);
    k += 3;
    len -= 3;
  }
  // Here length counts words; one or two leftover words go to a and b, and c gets only the length.
  c += static_cast<uint32_t>(length);
  switch (len) {
    case 2: b += k[1]; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
  }
  mix(a, b, c);
  return c;
}
