// The keyboard reader: the key map, what is stored, and its failure paths.
#include <gtest/gtest.h>

#include "support/expected_keys.h"
#include "support/library_fixture.h"

namespace {

using Keys = Guarded<uint8_t, 200>;  // the reader may write 105 bytes; the rest must stay

// Opens one simulated keyboard for each test and clears the log, so that call counts start at the
// read under test.
class KeyboardTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        keyboard = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
        ASSERT_EQ(lib.openDevice(1, 0), 0);
        simClearLog();
    }
    // Replaces the whole 256-byte state: a code left out is a key released, and an empty list
    // releases them all.
    void press(std::initializer_list<uint8_t> codes) {
        uint8_t state[256] = {};
        for (uint8_t code : codes) state[code] = 0x80;
        simSetState(keyboard, state, sizeof state);
    }
    int keyboard = -1;
};

TEST_F(KeyboardTest, EachMappedKeySetsExactlyItsPosition) {
    for (int position = 0; position < kExpectedKeyCount; ++position) {
        SCOPED_TRACE(kExpectedKeys[position].name);
        press({kExpectedKeys[position].code});
        Keys keys;
        ASSERT_EQ(lib.getKeyboardState(0, keys.data), 0);
        // Checks all 200 bytes, so a key that also sets a second position, or one past the last,
        // fails too.
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(keys.data[i], i == position ? 1 : 0) << "byte " << i;
        }
        ASSERT_TRUE(keys.guardsIntact());
    }
}

// Two positions sharing a code would both be set by one key; this finds such a pair in the
// expected table itself.
TEST_F(KeyboardTest, NoKeyHasTwoPositions) {
    bool codeSeen[256] = {};
    for (const ExpectedKey& key : kExpectedKeys) {
        EXPECT_FALSE(codeSeen[key.code]) << "code " << int(key.code);
        codeSeen[key.code] = true;
    }
}

TEST_F(KeyboardTest, UnmappedKeysChangeNothing) {
    // Both keys are down in the device state but have no position in the map.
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
    // Starting from 7 separates the outcomes: 1 is a key stored as down, 7 a byte left alone, and
    // 0 would be a key up wrongly stored.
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
    // A is up in this state, yet its 1 from before stays. A caller that reuses an array must clear
    // it between reads or released keys still look pressed.
    Keys mixed(0);
    mixed.data[kKeyA] = 1;
    ASSERT_EQ(lib.getKeyboardState(0, mixed.data), 0);
    EXPECT_EQ(mixed.data[kKeyA], 1);
    EXPECT_EQ(mixed.data[kKeyEscape], 1);
    EXPECT_EQ(mixed.data[kKeyLShift], 1);
}

// Unlike the joystick, the keyboard is read without a poll.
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
    // Q stays down while W is released, so Q is the key held across the acquire that the next read
    // makes.
    press({DIK_Q});
    Keys keys;
    ASSERT_EQ(lib.getKeyboardState(0, keys.data), 0);
    EXPECT_TRUE(Keys().sameAs(keys)) << "a key held at the re-acquire was reported";
    // Failed read, acquire, second read.
    EXPECT_EQ(simLogLength(), 3);
    EXPECT_EQ(simCallCount(SIM_GETDEVICESTATE, keyboard), 2);
    EXPECT_EQ(simCallCount(SIM_ACQUIRE, keyboard), 1);
    EXPECT_TRUE(simIsAcquired(keyboard));

    // Q has to go up before it can count as pressed anew. The array can be reused because the
    // earlier read left it at its starting value.
    press({});
    press({DIK_Q});
    ASSERT_EQ(lib.getKeyboardState(0, keys.data), 0);
    EXPECT_EQ(keys.data[kKeyQ], 1);
}

// One way for a read to fail, with the status the caller should get and the number of DirectInput
// calls it takes.
struct ReadFailure {
    bool lostFirst;
    HRESULT second;  // or the first read's failure when the input was not lost
    InputStatus expected;
    int calls;
};

// Three calls are a lost read, an acquire and a failed second read; one call is a first read whose
// failure is not a loss and so is not retried. E_FAIL has no translation and comes back as it is.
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
            // The lost input already fails the first read, so this failure is set for the second,
            // after the acquire.
            simFailCall(SIM_GETDEVICESTATE, keyboard, 2, f.second);
        } else {
            simFailCall(SIM_GETDEVICESTATE, keyboard, 1, f.second);
        }
        // A fill of 3 would expose a stray 0 as well as a stray 1.
        Keys keys(3), before(3);
        EXPECT_EQ(lib.getKeyboardState(0, keys.data), f.expected);
        EXPECT_TRUE(keys.sameAs(before));
        EXPECT_EQ(simLogLength(), f.calls);
        EXPECT_EQ(simCallCount(SIM_ACQUIRE, keyboard), f.lostFirst ? 1 : 0);
    }
}

// An index without a keyboard gives kInputNoDevice and a null array kInputInvalidParam, both
// without a DirectInput call. A keyboard that was enumerated and then closed gives -1 instead,
// where the joystick reader gives kInputNoDevice.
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

// Runs without the fixture, so index 0 has no enumerated keyboard behind it and gives
// kInputNoDevice rather than the -1 of a closed one.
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
