// The mouse reader in both modes, the cursor query, and their failure paths.
#include <gtest/gtest.h>

// Drives the library's mouse exports against a simulated DirectInput and a patched GetCursorPos,
// then checks status codes, outputs and the calls that reached the device. The fixture loads the
// library, redirects its cursor import, opens one simulated mouse and clears the call log, so a
// test sees just its own traffic. Tests put motion and buttons into the simulator with move(),
// read them back through the read pointer, and compare guarded buffers. Two globals steer and
// count the fake cursor, and SetUp resets both. The last test does without the fixture and asks
// the real cursor.
#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include "support/import_patch.h"
#include "support/library_fixture.h"

namespace {

// mode travels in a whole argument slot; only its lowest byte counts.
typedef InputStatus(__cdecl* MouseReadFullMode)(int32_t mode, int32_t index, int32_t* position,
                                                uint8_t* buttons);

int gCursorQueries;
BOOL gCursorAvailable = TRUE;

// Leaves point alone when it fails, so a coordinate that changes after a failure can only come
// from the library.
BOOL WINAPI fakeGetCursorPos(POINT* point) {
    ++gCursorQueries;
    if (!gCursorAvailable) return FALSE;
    point->x = 1234;
    point->y = -56;
    return TRUE;
}

using Position = Guarded<int32_t, 3>;
using Buttons = Guarded<uint8_t, 4>;

class MouseTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Must follow LibraryTest::SetUp, because the patch is applied to the import table of the
        // module found in lib.module. The test's own calls to GetCursorPos are not redirected.
        ASSERT_NE(patchImport(lib.module, "user32.dll", "GetCursorPos",
                              reinterpret_cast<void*>(&fakeGetCursorPos)),
                  nullptr);
        gCursorQueries = 0;
        gCursorAvailable = TRUE;
        mouse = simAddDevice(SIM_MOUSE, "Rodent", nullptr, 3, 4, 0);
        ASSERT_EQ(lib.openDevice(2, 0), 0);
        // Drops the calls made by setup and open, so that later log lengths count reads alone.
        simClearLog();
        read = reinterpret_cast<MouseReadFullMode>(lib.getMouseStateBothMode);
    }
    // Replaces the simulated mouse state. The list may hold at most four buttons, the size of
    // rgbButtons; with fewer, the rest stay zero.
    void move(LONG x, LONG y, LONG z, std::initializer_list<BYTE> buttons = {0, 0, 0, 0}) {
        DIMOUSESTATE state = {x, y, z, {}};
        int i = 0;
        for (BYTE b : buttons) state.rgbButtons[i++] = b;
        simSetState(mouse, &state, sizeof state);
    }
    int mouse = -1;
    MouseReadFullMode read = nullptr;
};

TEST_F(MouseTest, LowestByteOfModeChoosesCursorOrRelative) {
    // 257 is 0x101 and -255 is 0xFFFFFF01, so both end in byte 1 and select the cursor. 256 ends
    // in 0. The row with 2 shows that the byte must equal 1, not merely be non-zero.
    const struct {
        int32_t mode;
        bool cursor;
    } modes[] = {{1, true}, {257, true}, {0, false}, {2, false}, {256, false}, {-255, true}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        // Set again on each pass, since a read uses up the motion.
        move(7, -9, 120);
        Position position;
        Buttons buttons;
        ASSERT_EQ(read(m.mode, 0, position.data, buttons.data), 0);
        EXPECT_EQ(position.data[0], m.cursor ? 1234 : 7);
        EXPECT_EQ(position.data[1], m.cursor ? -56 : -9);
        // The third value comes from the device in both modes; the cursor replaces only x and y.
        EXPECT_EQ(position.data[2], 120);
        EXPECT_TRUE(position.guardsIntact());
        EXPECT_EQ(gCursorQueries, m.cursor ? 1 : 0);
        gCursorQueries = 0;
    }
}

TEST_F(MouseTest, CursorModeTakesUpTheMotionToo) {
    move(30, 40, 5);
    Position position;
    Buttons buttons;
    ASSERT_EQ(read(1, 0, position.data, buttons.data), 0);
    // The cursor-mode read before this one consumed 30, 40 and 5 although it reported the cursor
    // for x and y, so the relative read finds nothing left.
    ASSERT_EQ(read(0, 0, position.data, buttons.data), 0);
    EXPECT_EQ(position.data[0], 0);
    EXPECT_EQ(position.data[1], 0);
    EXPECT_EQ(position.data[2], 0);
}

// Only the high bit of a button byte counts: 0x80 and 0xFF become 1, while 0x7F becomes 0. The
// buffer is built with 1 so that the expected zeros prove a write.
TEST_F(MouseTest, AllFourButtonBytesAreWritten) {
    move(0, 0, 0, {0x80, 0x00, 0xFF, 0x7F});
    Position position;
    Buttons buttons(1);
    ASSERT_EQ(read(0, 0, position.data, buttons.data), 0);
    EXPECT_EQ(buttons.data[0], 1);
    EXPECT_EQ(buttons.data[1], 0);
    EXPECT_EQ(buttons.data[2], 1);
    EXPECT_EQ(buttons.data[3], 0);
    EXPECT_TRUE(buttons.guardsIntact());
    // A plain read costs one device call, with no acquire beforehand.
    EXPECT_EQ(simLogLength(), 1);
}

// The device read succeeds here and only the cursor fails, so the library has to ask for the
// cursor before it stores anything, buttons included.
TEST_F(MouseTest, NoCursorPositionLeavesEveryOutputUntouched) {
    move(3, 3, 3, {0x80, 0x80, 0x80, 0x80});
    gCursorAvailable = FALSE;
    Position position(9), positionBefore(9);
    Buttons buttons(9), buttonsBefore(9);
    EXPECT_EQ(read(1, 0, position.data, buttons.data), kInputCursorUnavailable);
    EXPECT_TRUE(position.sameAs(positionBefore));
    EXPECT_TRUE(buttons.sameAs(buttonsBefore));

    int32_t x = 5, y = 6;
    EXPECT_EQ(lib.getCursorPosition(&x, &y), kInputCursorUnavailable);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

// Motion from before the re-acquire is dropped; held buttons still show.
TEST_F(MouseTest, LostInputIsReacquiredOnceAndReadAgain) {
    move(11, 12, 13, {0x80, 0, 0, 0});
    simLoseInput(mouse);
    Position position(0x5A);
    Buttons buttons;
    ASSERT_EQ(read(0, 0, position.data, buttons.data), 0);
    EXPECT_EQ(position.data[0], 0);
    EXPECT_EQ(position.data[1], 0);
    EXPECT_EQ(position.data[2], 0);
    EXPECT_EQ(buttons.data[0], 1);
    // Read, acquire, read: with a log length of 3 there is no room for any other device call.
    EXPECT_EQ(simCallCount(SIM_GETDEVICESTATE, mouse), 2);
    EXPECT_EQ(simCallCount(SIM_ACQUIRE, mouse), 1);
    EXPECT_EQ(simLogLength(), 3);
}

// A failed read, first or after lost input, is reported and leaves every
// output untouched; the cursor is not asked.
TEST_F(MouseTest, FailedReadsAreReportedWithoutAskingTheCursor) {
    // Only lost input leads to a re-acquire. A second loss right after it is reported as
    // kInputLost instead of being retried, and DIERR_NOTACQUIRED is reported at once. E_FAIL has
    // no translation and comes back unchanged.
    const struct {
        bool lostFirst;
        HRESULT failure;
        InputStatus expected;
    } cases[] = {{true, DIERR_INPUTLOST, kInputLost},
                 {true, E_FAIL, static_cast<InputStatus>(E_FAIL)},
                 {false, DIERR_NOTACQUIRED, kInputNotAcquired},
                 {false, E_PENDING, kInputPending}};
    for (const auto& c : cases) {
        for (int32_t mode : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << c.lostFirst << " " << std::hex << c.failure << " " << mode);
            move(1, 2, 3, {0x80, 0x80, 0x80, 0x80});
            simClearLog();
            gCursorQueries = 0;
            if (c.lostFirst) {
                simLoseInput(mouse);
                // The lost input already fails the first read, so the failure is armed for the
                // second, the one after the re-acquire.
                simFailCall(SIM_GETDEVICESTATE, mouse, 2, c.failure);
            } else {
                simFailCall(SIM_GETDEVICESTATE, mouse, 1, c.failure);
            }
            Position position(4), positionBefore(4);
            Buttons buttons(4), buttonsBefore(4);
            EXPECT_EQ(read(mode, 0, position.data, buttons.data), c.expected);
            EXPECT_TRUE(position.sameAs(positionBefore));
            EXPECT_TRUE(buttons.sameAs(buttonsBefore));
            // Holds for mode 1 as well: the device is read first, and the cursor is asked only
            // once that has succeeded.
            EXPECT_EQ(gCursorQueries, 0);
            EXPECT_EQ(simCallCount(SIM_ACQUIRE, mouse), c.lostFirst ? 1 : 0);
        }
    }
}

TEST_F(MouseTest, SlotsIndicesAndNullOutputs) {
    Position position, positionBefore;
    Buttons buttons, buttonsBefore;
    EXPECT_EQ(read(0, 1, position.data, buttons.data), kInputNoDevice);
    EXPECT_EQ(read(0, 2, position.data, buttons.data), kInputNoDevice);
    // Cursor mode needs a valid index too, although x and y would not come from the device.
    EXPECT_EQ(read(1, -1, position.data, buttons.data), kInputNoDevice);
    EXPECT_EQ(read(0, 0, nullptr, buttons.data), kInputInvalidParam);
    EXPECT_EQ(read(0, 0, position.data, nullptr), kInputInvalidParam);
    int32_t x = 0;
    EXPECT_EQ(lib.getCursorPosition(nullptr, &x), kInputInvalidParam);
    EXPECT_EQ(lib.getCursorPosition(&x, nullptr), kInputInvalidParam);
    // Bad indices and null pointers are refused before any device call or cursor query.
    EXPECT_EQ(simLogLength(), 0);
    EXPECT_EQ(gCursorQueries, 0);

    ASSERT_EQ(lib.closeObject(2, 0), 0);
    // The mouse count outlives the teardown, so index 0 is still known and gives -1 rather than
    // kInputNoDevice.
    EXPECT_EQ(read(1, 0, position.data, buttons.data), -1);  // enumerated, closed
    EXPECT_TRUE(position.sameAs(positionBefore));
    EXPECT_TRUE(buttons.sameAs(buttonsBefore));
}

TEST_F(MouseTest, GetMouseStateAlwaysRefuses) {
    EXPECT_EQ(lib.getMouseState(), -1);
    ASSERT_EQ(lib.closeObject(2, 0), 0);
    EXPECT_EQ(lib.getMouseState(), -1);
}

// Uses plain TEST, so it resets the simulator and loads the library itself, and no fake cursor is
// installed. The empty log at the end shows that neither export sets up DirectInput.
TEST(MouseBeforeSetup, CursorAnswersWhileTheMouseIsNoDevice) {
    simReset();
    VovevedLibrary lib;
    ASSERT_TRUE(lib.load());
    int32_t position[3] = {}, x = 0, y = 0;
    uint8_t buttons[4] = {};
    EXPECT_EQ(lib.getMouseStateBothMode(1, 0, position, buttons), kInputNoDevice);
    POINT expected;
    // Serves as the reference for the library's answer, so the pointer must stay still between the
    // two queries.
    ASSERT_TRUE(GetCursorPos(&expected));
    EXPECT_EQ(lib.getCursorPosition(&x, &y), 0);
    EXPECT_EQ(x, expected.x);
    EXPECT_EQ(y, expected.y);
    EXPECT_EQ(simLogLength(), 0);
    EXPECT_TRUE(lib.unload());
}

}  // namespace
