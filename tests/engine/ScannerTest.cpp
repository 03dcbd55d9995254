#include "CalcScanner.h"

#include <gtest/gtest.h>
#include <cstring>

TEST(Scanner, Placeholder) { EXPECT_EQ(TK_END, 41); }
