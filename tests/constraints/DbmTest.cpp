#include "constraints/Dbm.h"

#include <gtest/gtest.h>

TEST(DbmTest, SizeCountsTouchedWords) {
  EXPECT_EQ(dbm_size(1), 12u);
  EXPECT_EQ(dbm_size(32), 4104u);
  EXPECT_EQ(dbm_size(33), 4368u);
}
