// The header's own helpers: names for status codes and key positions.
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "voveved.h"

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
        ASSERT_NE(vovevedStatusName(c.code), nullptr) << c.name;
        EXPECT_STREQ(vovevedStatusName(c.code), c.name);
    }
    // -2000000010 is not one of the library's codes; HRESULTs are not named.
    for (InputStatus unnamed : {-2000000010, -2000000014, 1, static_cast<InputStatus>(0x80070005)}) {
        EXPECT_EQ(vovevedStatusName(unnamed), nullptr) << unnamed;
    }
}

namespace {

// Every position's name against its constant, so that a name out of step
// with VovevedKey shows; the table holds each position once, in order.
struct KeyCase {
    int position;
    const char* name;
};
#define KEY(key) {kKey##key, #key}
constexpr KeyCase kKeyCases[] = {
    KEY(0), KEY(1), KEY(2), KEY(3), KEY(4), KEY(5), KEY(6), KEY(7), KEY(8), KEY(9), KEY(A), KEY(B),
    KEY(C), KEY(D), KEY(E), KEY(F), KEY(G), KEY(H), KEY(I), KEY(J), KEY(K), KEY(L), KEY(M), KEY(N),
    KEY(O), KEY(P), KEY(Q), KEY(R), KEY(S), KEY(T), KEY(U), KEY(V), KEY(W), KEY(X), KEY(Y), KEY(Z),
    KEY(F1), KEY(F2), KEY(F3), KEY(F4), KEY(F5), KEY(F6), KEY(F7), KEY(F8), KEY(F9), KEY(F10),
    KEY(F11), KEY(F12), KEY(F13), KEY(F14), KEY(F15), KEY(Add), KEY(Back), KEY(Backslash),
    KEY(Capital), KEY(Comma), KEY(Decimal), KEY(Delete), KEY(Divide), KEY(Down), KEY(End),
    KEY(Equals), KEY(Escape), KEY(Grave), KEY(Home), KEY(Insert), KEY(LBracket), KEY(LControl),
    KEY(Left), KEY(LMenu), KEY(LShift), KEY(LWin), KEY(Minus), KEY(Multiply), KEY(Next),
    KEY(NumLock), KEY(Numpad0), KEY(Numpad1), KEY(Numpad2), KEY(Numpad3), KEY(Numpad4),
    KEY(Numpad5), KEY(Numpad6), KEY(Numpad7), KEY(Numpad8), KEY(Numpad9), KEY(Pause), KEY(Period),
    KEY(Prior), KEY(RBracket), KEY(RControl), KEY(Return), KEY(Right), KEY(RMenu), KEY(RShift),
    KEY(RWin), KEY(Scroll), KEY(Semicolon), KEY(Slash), KEY(Space), KEY(Subtract), KEY(Tab),
    KEY(Up), KEY(NumpadEnter), KEY(Apostrophe),
};
#undef KEY

constexpr bool everyPositionInOrder() {
    for (int i = 0; i < kKeyCount; ++i) {
        if (kKeyCases[i].position != i) {
            return false;
        }
    }
    return true;
}
static_assert(std::size(kKeyCases) == static_cast<size_t>(kKeyCount) && everyPositionInOrder(),
              "the table lists every key position once, in order");

}  // namespace

TEST(HeaderNames, KeyNamesFollowTheirPositions) {
    for (const KeyCase& c : kKeyCases) {
        ASSERT_NE(vovevedKeyName(c.position), nullptr) << c.position;
        EXPECT_STREQ(vovevedKeyName(c.position), c.name) << c.position;
    }
    EXPECT_EQ(vovevedKeyName(-1), nullptr);
    EXPECT_EQ(vovevedKeyName(kKeyCount), nullptr);
}

TEST(HeaderNames, VersionStringSpellsTheNumbers) {
    EXPECT_EQ(std::string(VOVEVED_VERSION_STRING),
              std::to_string(VOVEVED_VERSION_MAJOR) + "." + std::to_string(VOVEVED_VERSION_MINOR) +
                  "." + std::to_string(VOVEVED_VERSION_PATCH));
}
