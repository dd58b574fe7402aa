// The header's own helpers: names for status codes and key positions.
#include <string>

#include <gtest/gtest.h>

#include "voveved.h"

// Compares the name lookups and the version macro with the constants they describe. Each table row
// comes from a macro that writes one identifier as both value and text, so the two cannot drift
// apart. The lookups are then given values that have no name, for which they must return null.
TEST(HeaderNames, EveryStatusCodeIsNamedAfterItsConstant) {
#define NAMED(code) {code, #code}
    const struct {
        InputStatus code;
        const char* name;
    } cases[] = {
        NAMED(kInputOk), NAMED(kInputRefused), NAMED(kInputBetaVersion),
        NAMED(kInputInvalidParam), NAMED(kInputOldVersion), NAMED(kInputOutOfMemory),
        NAMED(kInputNotInitialized), NAMED(kInputLost), NAMED(kInputNotAcquired),
        NAMED(kInputPending), NAMED(kInputNoDevice), NAMED(kInputAcquired),
        NAMED(kInputNotBuffered), NAMED(kInputCursorUnavailable), NAMED(kInputNotFound),
    };
#undef NAMED
    for (const auto& c : cases) {
        // A code without a name ends the test here, with the expected name in the message.
        ASSERT_NE(vovevedStatusName(c.code), nullptr) << c.name;
        EXPECT_STREQ(vovevedStatusName(c.code), c.name);
    }
    // -2000000010 is not one of the library's codes; HRESULTs are not named.
    for (InputStatus unnamed : {-2000000010, -2000000014, 1, static_cast<InputStatus>(0x80070005)}) {
        EXPECT_EQ(vovevedStatusName(unnamed), nullptr) << unnamed;
    }
}

TEST(HeaderNames, KeyNamesFollowTheirPositions) {
// KEY(A) becomes kKeyA paired with "A", so the names carry no kKey prefix.
#define KEY(key) {kKey##key, #key}
    const struct {
        int position;
        const char* name;
    } cases[] = {KEY(0), KEY(9), KEY(A), KEY(Z), KEY(F1), KEY(F15), KEY(Add), KEY(Escape),
                 KEY(LControl), KEY(Numpad0), KEY(Return), KEY(Space), KEY(Up),
                 KEY(NumpadEnter), KEY(Apostrophe)};
#undef KEY
    for (const auto& c : cases) {
        EXPECT_STREQ(vovevedKeyName(c.position), c.name);
    }
    // The table only samples positions; this walk finds a gap at any other one.
    for (int i = 0; i < kKeyCount; ++i) {
        ASSERT_NE(vovevedKeyName(i), nullptr) << i;
    }
    // Both neighbours of the valid range, 0 to kKeyCount - 1, must give null.
    EXPECT_EQ(vovevedKeyName(-1), nullptr);
    EXPECT_EQ(vovevedKeyName(kKeyCount), nullptr);
}

TEST(HeaderNames, VersionStringSpellsTheNumbers) {
    EXPECT_EQ(std::string(VOVEVED_VERSION_STRING),
              std::to_string(VOVEVED_VERSION_MAJOR) + "." + std::to_string(VOVEVED_VERSION_MINOR) +
                  "." + std::to_string(VOVEVED_VERSION_PATCH));
}
