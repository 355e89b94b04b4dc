#include "constraints/Hash.h"

#include <gtest/gtest.h>

TEST(HashTest, Placeholder) { EXPECT_EQ(hash_words(nullptr, 0, 0), hash_bytes(nullptr, 0, 0)); }
