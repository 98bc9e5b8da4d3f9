#include "win/overlay.h"

#include <gtest/gtest.h>

namespace ach {
namespace {

TEST(ClientAreaRule, BothSidesAtLeast101) {
  EXPECT_FALSE(area_usable(100, 800));
  EXPECT_FALSE(area_usable(800, 100));
  EXPECT_TRUE(area_usable(101, 101));
  EXPECT_FALSE(area_usable(0, 0));
  EXPECT_FALSE(area_usable(-5, 500));
}

TEST(ListPlacement, CentredWithTruncatingHalves) {
  ClientArea a{100, 50, 1600, 900, true};
  EXPECT_EQ(centred_on(a, 1440, 810), (ScreenPoint{180, 95}));
  // Larger than the area: negative offset, centres still meet; odd differences truncate toward 0.
  EXPECT_EQ(centred_on(a, 1701, 1001), (ScreenPoint{100 - 50, 50 - 50}));
  EXPECT_EQ(centred_on(ClientArea{0, 0, 101, 101, true}, 102, 100), (ScreenPoint{0, 0}));
}

}  // namespace
}  // namespace ach
