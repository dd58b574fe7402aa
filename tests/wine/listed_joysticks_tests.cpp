// Whether the joysticks just plugged are listed, told apart from those
// listed before by their instance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listed_joysticks.h"

namespace {

using vjoy::ListedJoystick;

ListedJoystick listed(unsigned long instance, const char* name) {
    return {GUID{instance, 0, 0, {}}, name};
}

TEST(ListedAnew, EachNameNeedsAJoystickOfItsOwnNotListedBefore) {
    const std::vector<ListedJoystick> before = {listed(1, "Pad")};
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<ListedJoystick> now;
        bool anew;
    } cases[] = {
        {"one new of the name", {"Pad"}, {listed(1, "Pad"), listed(2, "Pad")}, true},
        {"only the one listed before", {"Pad"}, {listed(1, "Pad")}, false},
        {"a new one of another name", {"Pad"}, {listed(1, "Pad"), listed(2, "Stick")}, false},
        {"two of one name, one listed yet",
         {"Pad", "Pad"},
         {listed(1, "Pad"), listed(2, "Pad")},
         false},
        {"two of one name, both listed",
         {"Pad", "Pad"},
         {listed(1, "Pad"), listed(2, "Pad"), listed(3, "Pad")},
         true},
        {"two names, the second not listed yet", {"Pad", "Stick"}, {listed(2, "Pad")}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vjoy::listedAnew(c.names, before, c.now), c.anew) << c.what;
}

}  // namespace
