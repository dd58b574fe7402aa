// The joystick reader: the four outputs, polling, and its failure paths.
#include <gtest/gtest.h>

// Runs getJoystickState against a simulated stick. A test fills a DIJOYSTATE2, hands it over with
// apply(), reads into guarded arrays, then compares the values, the status and the DirectInput
// calls in the simulator's log. The fixture opens the stick and clears the log first, so the
// counts cover the read alone. The version has to be defined before dinput.h is included, because
// that header chooses its declarations by it.
#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include "support/library_fixture.h"

namespace {

// The caller's four arrays at the sizes the reader fills, each guarded so that a write past its
// end shows.
struct Outputs {
    Guarded<int32_t, 8> axes;
    Guarded<uint8_t, 32> buttons;
    Guarded<int32_t, 4> povs;
    Guarded<int32_t, 24> extended;

    // A fill other than zero tells an element written as 0 from one left alone.
    explicit Outputs(unsigned char fill = 0)
        : axes(fill), buttons(fill), povs(fill), extended(fill) {}
    bool sameAs(const Outputs& o) const {
        return axes.sameAs(o.axes) && buttons.sameAs(o.buttons) && povs.sameAs(o.povs) &&
               extended.sameAs(o.extended);
    }
    bool guardsIntact() const {
        return axes.guardsIntact() && buttons.guardsIntact() && povs.guardsIntact() &&
               extended.guardsIntact();
    }
};

class JoystickTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 8, 40, 4);
        ASSERT_EQ(lib.openDevice(0, 0), 0);
        // Drops the calls that opening the device made.
        simClearLog();
        state = DIJOYSTATE2{};
        // All bits set means a centred hat; the zero left by the line above would mean straight
        // ahead.
        for (DWORD& pov : state.rgdwPOV) pov = 0xFFFFFFFF;
    }
    void apply() { simSetState(stick, &state, sizeof state); }
    InputStatus readInto(Outputs& out, int32_t index = 0) {
        return lib.getJoystickState(index, out.axes.data, out.buttons.data, out.povs.data,
                                    out.extended.data);
    }
    int stick = -1;
    DIJOYSTATE2 state;
};

TEST_F(JoystickTest, AxesAndExtendedValuesArriveInRecordOrder) {
    state.lX = -32768;
    state.lY = 32767;
    state.lZ = 3;
    state.lRx = 4;
    state.lRy = 5;
    state.lRz = 6;
    state.rglSlider[0] = 7;
    state.rglSlider[1] = -8;
    // The 24 velocity, acceleration and force values follow one another in the record, so they can
    // be filled as one array from lVX on.
    LONG* extended = &state.lVX;
    // Each value differs and the signs alternate: 1000, -3993, 1014 and so on, so a swapped pair
    // or a lost sign shows.
    for (int i = 0; i < 24; ++i) extended[i] = 1000 + i * 7 - (i % 2) * 5000;
    apply();

    Outputs out;
    ASSERT_EQ(readInto(out), 0);
    const int32_t axes[8] = {-32768, 32767, 3, 4, 5, 6, 7, -8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out.axes.data[i], axes[i]) << i;
    // The named fields pin the start and end of the groups of eight, independently of the pointer
    // walk that filled them.
    EXPECT_EQ(out.extended.data[0], state.lVX);
    EXPECT_EQ(out.extended.data[7], state.rglVSlider[1]);
    EXPECT_EQ(out.extended.data[8], state.lAX);
    EXPECT_EQ(out.extended.data[15], state.rglASlider[1]);
    EXPECT_EQ(out.extended.data[16], state.lFX);
    EXPECT_EQ(out.extended.data[21], state.lFRz);
    EXPECT_EQ(out.extended.data[23], state.rglFSlider[1]);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(out.extended.data[i], 1000 + i * 7 - (i % 2) * 5000) << i;
    EXPECT_TRUE(out.guardsIntact());
    // Poll, then one read.
    EXPECT_EQ(simCallCount(SIM_POLL, stick), 1);
    EXPECT_EQ(simCallCount(SIM_GETDEVICESTATE, stick), 1);
    EXPECT_EQ(simLogLength(), 2);
}

TEST_F(JoystickTest, PointOfViewInWholeDegrees) {
    // Hundredths of a degree are divided by 100 and cut, not rounded: 4599 gives 45. Only the full
    // 32-bit 0xFFFFFFFF is centred, so 0x0000FFFF is an ordinary 65535 and gives 655. 0xFFFFFFFE
    // gives 42949672 only if the division is unsigned.
    const struct {
        DWORD raw;
        int32_t degrees;
    } cases[] = {
        {0xFFFFFFFF, -1},      {0, 0}, {9000, 90}, {4599, 45}, {0x0000FFFF, 655}, {35999, 359},
        {0xFFFFFFFE, 42949672}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        state.rgdwPOV[2] = c.raw;
        apply();
        Outputs out;
        ASSERT_EQ(readInto(out), 0);
        EXPECT_EQ(out.povs.data[2], c.degrees);
        EXPECT_EQ(out.povs.data[0], -1);
    }
}

TEST_F(JoystickTest, FirstThirtyTwoButtonsEachWritten) {
    // Only bit 7 means pressed, so 0x7F counts as up, and button 32 lies just past the output
    // array.
    state.rgbButtons[31] = 0x80;
    state.rgbButtons[32] = 0x80;
    state.rgbButtons[0] = 0x7F;
    apply();
    // Starts every button at 1, so that those up pass only if the reader stores a 0.
    Outputs out(1);
    ASSERT_EQ(readInto(out), 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out.buttons.data[i], i == 31 ? 1 : 0) << i;
    EXPECT_TRUE(out.buttons.guardsIntact());
}

TEST_F(JoystickTest, PollSuccessCodesCountAsSuccess) {
    // DI_NOEFFECT is a success code other than zero, so a reader that compared with DI_OK would
    // wrongly give up here.
    simSetPollResult(stick, DI_NOEFFECT);
    state.lX = 17;
    apply();
    Outputs out;
    ASSERT_EQ(readInto(out), 0);
    EXPECT_EQ(out.axes.data[0], 17);
}

TEST_F(JoystickTest, LostInputIsReacquiredWithoutPollingAgain) {
    state.lY = 99;
    apply();
    // Lost between the poll and the read.
    simFailCall(SIM_GETDEVICESTATE, stick, 1, DIERR_INPUTLOST);
    Outputs out;
    ASSERT_EQ(readInto(out), 0);
    EXPECT_EQ(out.axes.data[1], 99);
    EXPECT_EQ(simCallCount(SIM_POLL, stick), 1);
    EXPECT_EQ(simCallCount(SIM_GETDEVICESTATE, stick), 2);
    EXPECT_EQ(simCallCount(SIM_ACQUIRE, stick), 1);
    // Poll, failed read, acquire, second read.
    EXPECT_EQ(simLogLength(), 4);
}

// A failed poll ends the call without a read or an acquire, even when the input is lost. A lost
// read gets one acquire and one more read, whose failure is final. A read that reports not
// acquired gets no second try, and E_FAIL passes through unchanged.
TEST_F(JoystickTest, FailuresAreReportedTranslatedWithNothingWritten) {
    const struct {
        int method;
        int nth;
        bool lose;
        HRESULT failure;
        InputStatus expected;
        int acquires;
    } cases[] = {
        {SIM_POLL, 1, false, DIERR_INPUTLOST, kInputLost, 0},
        {SIM_POLL, 1, false, DIERR_NOTACQUIRED, kInputNotAcquired, 0},
        {SIM_GETDEVICESTATE, 2, true, DIERR_INPUTLOST, kInputLost, 1},
        {SIM_GETDEVICESTATE, 2, true, DIERR_NOTACQUIRED, kInputNotAcquired, 1},
        {SIM_GETDEVICESTATE, 1, false, DIERR_NOTACQUIRED, kInputNotAcquired, 0},
        {SIM_GETDEVICESTATE, 1, false, E_FAIL, static_cast<InputStatus>(E_FAIL), 0},
    };
    state.lX = 5;
    state.rgbButtons[3] = 0x80;
    state.rgdwPOV[0] = 0;
    apply();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " " << std::hex << c.failure);
        simClearLog();
        // Makes the first read fail as lost, so that the failure set next falls on the read after
        // the acquire.
        if (c.lose) simFailCall(SIM_GETDEVICESTATE, stick, 1, DIERR_INPUTLOST);
        simFailCall(c.method, stick, c.nth, c.failure);
        // The second object is never passed to the reader and shows what untouched outputs look
        // like.
        Outputs out(0x3C), before(0x3C);
        EXPECT_EQ(readInto(out), c.expected);
        EXPECT_TRUE(out.sameAs(before));
        EXPECT_EQ(simCallCount(SIM_ACQUIRE, stick), c.acquires);
        if (c.method == SIM_POLL) {
            EXPECT_EQ(simCallCount(SIM_GETDEVICESTATE, stick), 0);
        }
    }
}

// Slots without a device and indices out of range, then missing outputs, are refused before any
// DirectInput call, as the empty log shows.
TEST_F(JoystickTest, EmptySlotsAndIndicesAreNoDevice) {
    Outputs out(2), before(2);
    EXPECT_EQ(readInto(out, 1), kInputNoDevice);
    EXPECT_EQ(readInto(out, 8), kInputNoDevice);
    EXPECT_EQ(readInto(out, -1), kInputNoDevice);
    EXPECT_EQ(lib.getJoystickState(0, nullptr, out.buttons.data, out.povs.data, out.extended.data),
              kInputInvalidParam);
    EXPECT_EQ(lib.getJoystickState(0, out.axes.data, out.buttons.data, out.povs.data, nullptr),
              kInputInvalidParam);
    EXPECT_EQ(simLogLength(), 0);
    ASSERT_EQ(lib.closeObject(0, 0), 0);
    EXPECT_EQ(readInto(out, 0), kInputNoDevice);  // enumerated, closed: not -1
    EXPECT_TRUE(out.sameAs(before));
}

// Uses no fixture, so the library is loaded but no device has been added or opened.
TEST(JoystickBeforeSetup, IndexZeroIsNoDevice) {
    simReset();
    VovevedLibrary lib;
    ASSERT_TRUE(lib.load());
    int32_t axes[8], povs[4], extended[24];
    uint8_t buttons[32];
    EXPECT_EQ(lib.getJoystickState(0, axes, buttons, povs, extended), kInputNoDevice);
    EXPECT_EQ(simLogLength(), 0);
    EXPECT_TRUE(lib.unload());
}

}  // namespace
