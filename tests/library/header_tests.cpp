// The header's own helpers: names for status codes and key positions.
#include <string>

#include <gtest/gtest.h>

#include "support/expected_keys.h"
#include "voveved.h"

TEST(HeaderNames, EveryStatusCodeIsNamedAfterItsConstant) {
#define NAMED(code) \
    { code, #code }
    const struct {
        InputStatus code;
        const char* name;
    } cases[] = {
        NAMED(kInputOk),
        NAMED(kInputRefused),
        NAMED(kInputBetaVersion),
        NAMED(kInputInvalidParam),
        NAMED(kInputOldVersion),
        NAMED(kInputOutOfMemory),
        NAMED(kInputNotInitialized),
        NAMED(kInputLost),
        NAMED(kInputNotAcquired),
        NAMED(kInputPending),
        NAMED(kInputNoDevice),
        NAMED(kInputAcquired),
        NAMED(kInputNotBuffered),
        NAMED(kInputCursorUnavailable),
        NAMED(kInputNotFound),
    };
#undef NAMED
    for (const auto& c : cases) {
        ASSERT_NE(vovevedStatusName(c.code), nullptr) << c.name;
        EXPECT_STREQ(vovevedStatusName(c.code), c.name);
    }
    // -2000000010 is not one of the library's codes; HRESULTs are not named.
    for (InputStatus unnamed :
         {-2000000010, -2000000014, 1, static_cast<InputStatus>(0x80070005)}) {
        EXPECT_EQ(vovevedStatusName(unnamed), nullptr) << unnamed;
    }
}

// Each position's constant and name, so that a list out of order or a name
// out of step with VovevedKey shows.
TEST(HeaderNames, KeyConstantsAndNamesFollowTheirPositions) {
    EXPECT_EQ(kKeyCount, kExpectedKeyCount);
    for (int position = 0; position < kExpectedKeyCount; ++position) {
        const ExpectedKey& key = kExpectedKeys[position];
        EXPECT_EQ(key.constant, position) << key.name;
        ASSERT_NE(vovevedKeyName(position), nullptr) << position;
        EXPECT_STREQ(vovevedKeyName(position), key.name) << position;
    }
    EXPECT_EQ(vovevedKeyName(-1), nullptr);
    EXPECT_EQ(vovevedKeyName(kKeyCount), nullptr);
}

TEST(HeaderNames, VersionStringSpellsTheNumbers) {
    EXPECT_EQ(std::string(VOVEVED_VERSION_STRING), std::to_string(VOVEVED_VERSION_MAJOR) + "." +
                                                       std::to_string(VOVEVED_VERSION_MINOR) + "." +
                                                       std::to_string(VOVEVED_VERSION_PATCH));
}
