// A recorded POV as the hat direction the bus can give.
#include <gtest/gtest.h>

#include "joystick_layout.h"

namespace {

TEST(NearestHat, EachPovGoesToTheNearestStepAndWrapsToNorth) {
    struct Case {
        int degrees, hat;
    } cases[] = {
        {-1, -1}, {0, 0},   {20, 0},  {22, 0},  {23, 1},  {30, 1},  {45, 1},  {67, 1},
        {68, 2},  {200, 4}, {315, 7}, {337, 7}, {338, 0}, {350, 0}, {359, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(vjoy::nearestHat(c.degrees), c.hat) << c.degrees;
}

}  // namespace
