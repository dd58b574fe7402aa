// The keyboard reader: the key map, what is stored, and its failure paths.
#include <gtest/gtest.h>

#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include "support/library_fixture.h"

namespace {

struct MappedKey {
    int position;
    uint8_t code;
};

// Each reported position with the DirectInput key code behind it.
const MappedKey kMappedKeys[kKeyCount] = {
    {kKey0, DIK_0}, {kKey1, DIK_1}, {kKey2, DIK_2},
    {kKey3, DIK_3}, {kKey4, DIK_4}, {kKey5, DIK_5},
    {kKey6, DIK_6}, {kKey7, DIK_7}, {kKey8, DIK_8},
    {kKey9, DIK_9}, {kKeyA, DIK_A}, {kKeyB, DIK_B},
    {kKeyC, DIK_C}, {kKeyD, DIK_D}, {kKeyE, DIK_E},
    {kKeyF, DIK_F}, {kKeyG, DIK_G}, {kKeyH, DIK_H},
    {kKeyI, DIK_I}, {kKeyJ, DIK_J}, {kKeyK, DIK_K},
    {kKeyL, DIK_L}, {kKeyM, DIK_M}, {kKeyN, DIK_N},
    {kKeyO, DIK_O}, {kKeyP, DIK_P}, {kKeyQ, DIK_Q},
    {kKeyR, DIK_R}, {kKeyS, DIK_S}, {kKeyT, DIK_T},
    {kKeyU, DIK_U}, {kKeyV, DIK_V}, {kKeyW, DIK_W},
    {kKeyX, DIK_X}, {kKeyY, DIK_Y}, {kKeyZ, DIK_Z},
    {kKeyF1, DIK_F1}, {kKeyF2, DIK_F2}, {kKeyF3, DIK_F3},
    {kKeyF4, DIK_F4}, {kKeyF5, DIK_F5}, {kKeyF6, DIK_F6},
    {kKeyF7, DIK_F7}, {kKeyF8, DIK_F8}, {kKeyF9, DIK_F9},
    {kKeyF10, DIK_F10}, {kKeyF11, DIK_F11}, {kKeyF12, DIK_F12},
    {kKeyF13, DIK_F13}, {kKeyF14, DIK_F14}, {kKeyF15, DIK_F15},
    {kKeyAdd, DIK_ADD}, {kKeyBack, DIK_BACK}, {kKeyBackslash, DIK_BACKSLASH},
    {kKeyCapital, DIK_CAPITAL}, {kKeyComma, DIK_COMMA}, {kKeyDecimal, DIK_DECIMAL},
    {kKeyDelete, DIK_DELETE}, {kKeyDivide, DIK_DIVIDE}, {kKeyDown, DIK_DOWN},
    {kKeyEnd, DIK_END}, {kKeyEquals, DIK_EQUALS}, {kKeyEscape, DIK_ESCAPE},
    {kKeyGrave, DIK_GRAVE}, {kKeyHome, DIK_HOME}, {kKeyInsert, DIK_INSERT},
    {kKeyLBracket, DIK_LBRACKET}, {kKeyLControl, DIK_LCONTROL}, {kKeyLeft, DIK_LEFT},
    {kKeyLMenu, DIK_LMENU}, {kKeyLShift, DIK_LSHIFT}, {kKeyLWin, DIK_LWIN},
    {kKeyMinus, DIK_MINUS}, {kKeyMultiply, DIK_MULTIPLY}, {kKeyNext, DIK_NEXT},
    {kKeyNumLock, DIK_NUMLOCK}, {kKeyNumpad0, DIK_NUMPAD0}, {kKeyNumpad1, DIK_NUMPAD1},
    {kKeyNumpad2, DIK_NUMPAD2}, {kKeyNumpad3, DIK_NUMPAD3}, {kKeyNumpad4, DIK_NUMPAD4},
    {kKeyNumpad5, DIK_NUMPAD5}, {kKeyNumpad6, DIK_NUMPAD6}, {kKeyNumpad7, DIK_NUMPAD7},
    {kKeyNumpad8, DIK_NUMPAD8}, {kKeyNumpad9, DIK_NUMPAD9}, {kKeyPause, DIK_PAUSE},
    {kKeyPeriod, DIK_PERIOD}, {kKeyPrior, DIK_PRIOR}, {kKeyRBracket, DIK_RBRACKET},
    {kKeyRControl, DIK_RCONTROL}, {kKeyReturn, DIK_RETURN}, {kKeyRight, DIK_RIGHT},
    {kKeyRMenu, DIK_RMENU}, {kKeyRShift, DIK_RSHIFT}, {kKeyRWin, DIK_RWIN},
    {kKeyScroll, DIK_SCROLL}, {kKeySemicolon, DIK_SEMICOLON}, {kKeySlash, DIK_SLASH},
    {kKeySpace, DIK_SPACE}, {kKeySubtract, DIK_SUBTRACT}, {kKeyTab, DIK_TAB},
    {kKeyUp, DIK_UP}, {kKeyNumpadEnter, DIK_NUMPADENTER}, {kKeyApostrophe, DIK_APOSTROPHE},
};

using Keys = Guarded<uint8_t, 200>;  // the reader may write 105 bytes; the rest must stay

class KeyboardTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        keyboard = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
        ASSERT_EQ(lib.openDevice(1, 0), 0);
        simClearLog();
    }
    void press(std::initializer_list<uint8_t> codes) {
        uint8_t state[256] = {};
        for (uint8_t code : codes) state[code] = 0x80;
        simSetState(keyboard, state, sizeof state);
    }
    int keyboard = -1;
};

TEST_F(KeyboardTest, EachMappedKeySetsExactlyItsPosition) {
    for (const MappedKey& key : kMappedKeys) {
        SCOPED_TRACE(key.position);
        press({key.code});
        Keys keys;
        ASSERT_EQ(lib.getKeyboardState(0, keys.data), 0);
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(keys.data[i], i == key.position ? 1 : 0) << "byte " << i;
        }
        ASSERT_TRUE(keys.guardsIntact());
    }
}

TEST_F(KeyboardTest, ThePositionsCoverEveryByteOnceInOrder) {
    bool codeSeen[256] = {};
    for (int i = 0; i < kKeyCount; ++i) {
        EXPECT_EQ(kMappedKeys[i].position, i);
        EXPECT_FALSE(codeSeen[kMappedKeys[i].code]) << "code " << int(kMappedKeys[i].code);
        codeSeen[kMappedKeys[i].code] = true;
    }
}

TEST_F(KeyboardTest, UnmappedKeysChangeNothing) {
    press({DIK_SYSRQ, DIK_APPS});
    Keys keys, before;
    ASSERT_EQ(lib.getKeyboardState(0, keys.data), 0);
    EXPECT_TRUE(keys.sameAs(before));
}

TEST_F(KeyboardTest, OnlyOnesAreStoredAndNothingPastTheLastPosition) {
    uint8_t state[256];
    memset(state, 0x80, sizeof state);
    state[DIK_ESCAPE] = 0x7F;  // only bit 7 counts
    simSetState(keyboard, state, sizeof state);
    Keys keys(7);
    ASSERT_EQ(lib.getKeyboardState(0, keys.data), 0);
    for (int i = 0; i < kKeyCount; ++i) {
        EXPECT_EQ(keys.data[i], i == kKeyEscape ? 7 : 1) << i;
    }
    for (int i = kKeyCount; i < 200; ++i) {
        ASSERT_EQ(keys.data[i], 7) << "wrote past the last position: " << i;
    }
    EXPECT_TRUE(keys.guardsIntact());

    // Keys up leave whatever the caller had there.
    press({DIK_ESCAPE, DIK_LSHIFT});
    Keys mixed(0);
    mixed.data[kKeyA] = 1;
    ASSERT_EQ(lib.getKeyboardState(0, mixed.data), 0);
    EXPECT_EQ(mixed.data[kKeyA], 1);
    EXPECT_EQ(mixed.data[kKeyEscape], 1);
    EXPECT_EQ(mixed.data[kKeyLShift], 1);
}

TEST_F(KeyboardTest, NormalReadIsOneDirectInputCall) {
    press({DIK_A});
    Keys keys;
    ASSERT_EQ(lib.getKeyboardState(0, keys.data), 0);
    EXPECT_EQ(simLogLength(), 1);
    EXPECT_EQ(simCallCount(SIM_GETDEVICESTATE, keyboard), 1);
}

// A key held through the loss is not seen by the re-acquired device: it
// shows again once pressed anew.
TEST_F(KeyboardTest, LostInputIsReacquiredOnceAndReadAgain) {
    press({DIK_Q, DIK_W});
    simLoseInput(keyboard);
    press({DIK_Q});
    Keys keys;
    ASSERT_EQ(lib.getKeyboardState(0, keys.data), 0);
    EXPECT_TRUE(Keys().sameAs(keys)) << "a key held at the re-acquire was reported";
    EXPECT_EQ(simLogLength(), 3);
    EXPECT_EQ(simCallCount(SIM_GETDEVICESTATE, keyboard), 2);
    EXPECT_EQ(simCallCount(SIM_ACQUIRE, keyboard), 1);
    EXPECT_TRUE(simIsAcquired(keyboard));

    press({});
    press({DIK_Q});
    ASSERT_EQ(lib.getKeyboardState(0, keys.data), 0);
    EXPECT_EQ(keys.data[kKeyQ], 1);
}

struct ReadFailure {
    bool lostFirst;
    HRESULT second;  // or the first read's failure when the input was not lost
    InputStatus expected;
    int calls;
};

const ReadFailure kReadFailures[] = {
    {true, DIERR_INPUTLOST, kInputLost, 3},
    {true, DIERR_NOTACQUIRED, kInputNotAcquired, 3},
    {true, E_FAIL, static_cast<InputStatus>(E_FAIL), 3},
    {false, DIERR_NOTACQUIRED, kInputNotAcquired, 1},
    {false, DIERR_INVALIDPARAM, kInputInvalidParam, 1},
    {false, E_FAIL, static_cast<InputStatus>(E_FAIL), 1},
};

TEST_F(KeyboardTest, FailedReadsAreReportedTranslatedWithTheArrayUntouched) {
    press({DIK_A, DIK_B});
    for (const ReadFailure& f : kReadFailures) {
        SCOPED_TRACE(testing::Message() << f.lostFirst << " " << std::hex << f.second);
        simClearLog();
        if (f.lostFirst) {
            simLoseInput(keyboard);
            simFailCall(SIM_GETDEVICESTATE, keyboard, 2, f.second);
        } else {
            simFailCall(SIM_GETDEVICESTATE, keyboard, 1, f.second);
        }
        Keys keys(3), before(3);
        EXPECT_EQ(lib.getKeyboardState(0, keys.data), f.expected);
        EXPECT_TRUE(keys.sameAs(before));
        EXPECT_EQ(simLogLength(), f.calls);
        EXPECT_EQ(simCallCount(SIM_ACQUIRE, keyboard), f.lostFirst ? 1 : 0);
    }
}

TEST_F(KeyboardTest, SlotsAndIndices) {
    Keys keys, before;
    EXPECT_EQ(lib.getKeyboardState(1, keys.data), kInputNoDevice);
    EXPECT_EQ(lib.getKeyboardState(2, keys.data), kInputNoDevice);
    EXPECT_EQ(lib.getKeyboardState(-1, keys.data), kInputNoDevice);
    EXPECT_EQ(lib.getKeyboardState(0, nullptr), kInputInvalidParam);
    EXPECT_EQ(simLogLength(), 0);
    ASSERT_EQ(lib.closeObject(1, 0), 0);
    EXPECT_EQ(lib.getKeyboardState(0, keys.data), -1);  // enumerated, closed
    EXPECT_TRUE(keys.sameAs(before));
}

TEST(KeyboardBeforeSetup, IndexZeroIsNoDevice) {
    simReset();
    VovevedLibrary lib;
    ASSERT_TRUE(lib.load());
    uint8_t keys[kKeyCount] = {};
    EXPECT_EQ(lib.getKeyboardState(0, keys), kInputNoDevice);
    EXPECT_EQ(simLogLength(), 0);
    EXPECT_TRUE(lib.unload());
}

}  // namespace
