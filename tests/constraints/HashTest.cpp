#include "constraints/Hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

// Reference values from an independent implementation of the same mix, written apart
// from the code under test. Lengths 0 to 27 bytes cover every tail length of 0 to 11
// bytes, with none, one and two full 12-byte blocks before it; 0 to 9 words likewise.

namespace {

constexpr uint32_t INITIAL_VALUES[3] = {0u, 23235u, 0xdeadbeefu};

constexpr uint32_t BYTES_REFERENCE[3][28] = {
    {0xbd49d10du, 0x1cc9d56fu, 0xbe1bdfd2u, 0xd3baf604u, 0xd054e66cu, 0x779ec07cu, 0x0fc8625fu,
     0x45e4e0b8u, 0x4d1648bdu, 0x3fb98307u, 0xaf961938u, 0x3c1845bfu, 0x5b88c0bcu, 0x542bfdc0u,
     0xf050faf6u, 0x4e9f0687u, 0x36e657f1u, 0xbce09289u, 0x121f5d04u, 0x74cfe81bu, 0x3f88a958u,
     0xa9789191u, 0x2ce4c2f0u, 0x18ee35ceu, 0xf2248bbdu, 0x4da6e334u, 0x6d3ab4aau, 0x8fb61d34u},
    {0xf768495au, 0x146b8d26u, 0x7ad1a013u, 0x315d1ee9u, 0xa683db3du, 0x38ec1fecu, 0x6888db3cu,
     0xbbb21a6cu, 0x1b2d66f9u, 0x141638a5u, 0xa40498a9u, 0x6bacb1edu, 0x2db380e6u, 0x248ca634u,
     0x937530ddu, 0x4cc52d43u, 0x2c4434dfu, 0x85d92546u, 0x42a1b132u, 0xcd20bee3u, 0xc6ccfc96u,
     0x5370e241u, 0x7bcce636u, 0xef6e3c83u, 0xf4201464u, 0x4597c35bu, 0x67ab3ee8u, 0x4382686au},
    {0x1153f4beu, 0xece6f7aeu, 0x1713f741u, 0x0fb4900cu, 0x6045fda5u, 0x3350b73fu, 0xb5c18db0u,
     0x053daf73u, 0x075b4aacu, 0xdf7a00b4u, 0x945d01d1u, 0x942bf0a5u, 0x4929b74du, 0x48c40237u,
     0xffc01c4fu, 0x6a388349u, 0x43c25622u, 0xdc1d1a12u, 0x17e5b1d6u, 0xb86345efu, 0x81514521u,
     0x07586305u, 0xb7f2076bu, 0xfd543942u, 0xf300168cu, 0x279df1f5u, 0x03d15097u, 0x34d2fafeu},
};

constexpr uint32_t WORDS_REFERENCE[3][10] = {
    {0xbd49d10du, 0xfafa9db5u, 0x520dae8eu, 0xabc5435du, 0x5e95dbffu, 0xb486cca6u, 0x75d97cf4u,
     0x58641db8u, 0xbe1d3c7du, 0x2644667eu},
    {0xf768495au, 0x0d929d4au, 0x0fc6024du, 0xc96ef2b6u, 0xd0579d1eu, 0xf106a99eu, 0x95a43b41u,
     0xc57fdce8u, 0xf55a8092u, 0x714cb064u},
    {0x1153f4beu, 0x75ce77cau, 0xfc6a1a26u, 0x0887c851u, 0x41c17e82u, 0xd6d5d216u, 0xaf083c92u,
     0x7a7a5defu, 0x26d57d6bu, 0xc66b4fe6u},
};

// Bytes above 0x7f appear in every tail, so sign extension would show.
std::array<unsigned char, 40> referenceBytes() {
  std::array<unsigned char, 40> key{};
  for (unsigned i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>((i * 0x9du + 0xa5u) & 0xffu);
  return key;
}

std::array<uint32_t, 10> referenceWords() {
  std::array<uint32_t, 10> key{};
  for (uint32_t i = 0; i < key.size(); ++i) key[i] = 0x9abcdef0u + i * 0x01020304u * (i + 3);
  return key;
}

}  // namespace

TEST(HashTest, BytesMatchReferenceForEveryTailLength) {
  const auto key = referenceBytes();
  for (int s = 0; s < 3; ++s)
    for (size_t n = 0; n < 28; ++n)
      EXPECT_EQ(hash_bytes(key.data(), n, INITIAL_VALUES[s]), BYTES_REFERENCE[s][n]) << n << " bytes, seed " << s;
}

TEST(HashTest, WordsMatchReferenceForEveryTailLength) {
  const auto key = referenceWords();
  for (int s = 0; s < 3; ++s)
    for (size_t n = 0; n < 10; ++n)
      EXPECT_EQ(hash_words(key.data(), n, INITIAL_VALUES[s]), WORDS_REFERENCE[s][n]) << n << " words, seed " << s;
}

TEST(HashTest, BytesDoNotDependOnAlignment) {
  const auto key = referenceBytes();
  unsigned char shifted[64];
  for (size_t offset = 1; offset < 4; ++offset) {
    std::memcpy(shifted + offset, key.data(), 27);
    EXPECT_EQ(hash_bytes(shifted + offset, 27, 23235u), BYTES_REFERENCE[1][27]);
  }
}

// The word function counts its length in words, the byte function in bytes: the same
// memory gives different values, and callers rely on which one they call.
TEST(HashTest, WordAndByteLengthsDiffer) {
  const auto words = referenceWords();
  EXPECT_NE(hash_words(words.data(), 3, 0), hash_bytes(words.data(), 12, 0));
  // With no key at all both reduce to the same mix of the initial value.
  EXPECT_EQ(hash_words(nullptr, 0, 7), hash_bytes(nullptr, 0, 7));
}
