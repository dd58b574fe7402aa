// The library against Wine's own DirectInput: its real keyboard and mouse,
// fed with input injected by SendInput from this process.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "support/wine_library_fixture.h"

namespace {

// Injected input goes into the session's shared input state, not to one test, so a test that
// presses a key or button also has to release it, or a later reading may still find it held.
class WineDirectInputTest : public WineLibraryTest {
protected:
    // Input reaches the devices asynchronously: pump messages and retry for a
    // bounded time.
    static bool eventually(const std::function<bool()>& condition) {
        // The elapsed time is an unsigned difference, so the 3000 ms limit still holds if the tick
        // count wraps to zero during the wait.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 3000;) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            // The condition runs again on each round, about every 5 ms, so it has to tolerate
            // repeated calls. One that consumes input when it reads must keep its own running
            // total.
            if (condition()) return true;
            Sleep(5);
        }
        return false;
    }
};

// strnlen stops at the buffer's size, so a name that fills it without a terminating zero is not
// read past its end.
std::string nameOf(const char* name) {
    return std::string(name, strnlen(name, kProductNameSize));
}

TEST_F(WineDirectInputTest, SetupFindsTheKeyboardAndTheMouse) {
    ASSERT_EQ(lib.inputSystemSetup(), 0);
    int32_t keys = 0, axes = 0, buttons = 0;
    char name[kProductNameSize];
    ASSERT_EQ(lib.getKeyInfo(0, &keys, name), 0);
    EXPECT_EQ(nameOf(name), "Wine Keyboard");
    EXPECT_GT(keys, 100);
    ASSERT_EQ(lib.getMouseInfo(0, &axes, &buttons, name), 0);
    EXPECT_EQ(nameOf(name), "Wine Mouse");
    EXPECT_GE(axes, 2);
    EXPECT_GE(buttons, 2);
    int32_t povs;
    // This expects no joystick at index 0, so the test fails on a machine where one is found.
    EXPECT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, name), -1);
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2}));
}

// The device types share one setup: closing the keyboard while the mouse is open leaves the modes
// at {2}, and closing the mouse, the last one open, adds the 0. Type 0 has no device to open here,
// as in the setup test.
TEST_F(WineDirectInputTest, OpenAndCloseBothWithTheTeardown) {
    ASSERT_EQ(lib.openDevice(1, 0), 0);
    ASSERT_EQ(lib.openDevice(2, 0), 0);
    EXPECT_EQ(lib.openDevice(0, 0), kInputNoDevice);
    EXPECT_EQ(lib.closeObject(1, 0), 0);
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2}));
    EXPECT_EQ(lib.closeObject(2, 0), 0);
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2, 0}));
    uint8_t keys[kKeyCount] = {};
    EXPECT_EQ(lib.getKeyboardState(0, keys), -1);
    // Opening again sets up and registers again.
    ASSERT_EQ(lib.openDevice(1, 0), 0);
    EXPECT_EQ(host.modes(), (std::vector<int32_t>{2, 0, 2}));
    EXPECT_EQ(lib.closeAllDevice(), 0);
}

void sendKey(WORD scan, bool extended, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = scan;
    // With KEYEVENTF_SCANCODE the key is taken from wScan and wVk is ignored. The extended flag
    // separates keys that share a scan code: 0x1C is the main Enter without it and the keypad
    // Enter with it.
    input.ki.dwFlags =
        KEYEVENTF_SCANCODE | (extended ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
    SendInput(1, &input, sizeof input);
}

struct KeyCase {
    const char* what;
    std::vector<std::pair<WORD, bool>> scans;  // scan code, extended
    std::vector<int> positions;
};

TEST_F(WineDirectInputTest, InjectedKeysReachTheirPositions) {
    ASSERT_EQ(lib.openDevice(1, 0), 0);
    const KeyCase cases[] = {
        {"letter A", {{0x1E, false}}, {kKeyA}},
        {"Escape with left Shift", {{0x01, false}, {0x2A, false}}, {kKeyEscape, kKeyLShift}},
        {"digit 0", {{0x0B, false}}, {kKey0}},
        {"digit 1", {{0x02, false}}, {kKey1}},
        {"main Enter", {{0x1C, false}}, {kKeyReturn}},
        {"keypad Enter", {{0x1C, true}}, {kKeyNumpadEnter}},
        {"right Alt", {{0x38, true}}, {kKeyRMenu}},
        {"right Ctrl", {{0x1D, true}}, {kKeyRControl}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t keys[kKeyCount];
        // True if the expected keys read 1 and nothing else is set. The sum catches strays: Escape
        // with left Shift must add up to 2, so a third held key gives 3 and fails.
        auto downExactly = [&](bool down) {
            memset(keys, 0, sizeof keys);
            if (lib.getKeyboardState(0, keys) != 0) return false;
            int set = 0;
            for (uint8_t k : keys) set += k;
            if (!down) return set == 0;
            for (int p : c.positions) {
                if (keys[p] != 1) return false;
            }
            return set == static_cast<int>(c.positions.size());
        };
        for (auto [scan, extended] : c.scans) sendKey(scan, extended, false);
        EXPECT_TRUE(eventually([&] { return downExactly(true); }));
        // The keys must read as released before the next case starts, since a key still down would
        // spoil that case's sum.
        for (auto [scan, extended] : c.scans) sendKey(scan, extended, true);
        EXPECT_TRUE(eventually([&] { return downExactly(false); }));
    }
}

TEST_F(WineDirectInputTest, InjectedMouseInputReachesBothModes) {
    ASSERT_EQ(lib.openDevice(2, 0), 0);
    int32_t position[3];
    uint8_t buttons[4];
    ASSERT_EQ(lib.getMouseStateBothMode(0, 0, position, buttons), 0);  // drain

    INPUT move = {};
    move.type = INPUT_MOUSE;
    move.mi.dx = 12;
    move.mi.dy = 7;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &move, sizeof move);
    // Each successful read takes the motion since the one before, so the move is summed over the
    // polls. Only its direction is checked, not the exact 12 and 7, which pointer settings may
    // scale.
    int32_t movedX = 0, movedY = 0;
    EXPECT_TRUE(eventually([&] {
        if (lib.getMouseStateBothMode(0, 0, position, buttons) != 0) return false;
        movedX += position[0];
        movedY += position[1];
        return movedX > 0 && movedY > 0;
    })) << movedX
        << "," << movedY;

    INPUT press = {};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &press, sizeof press);
    EXPECT_TRUE(eventually([&] {
        return lib.getMouseStateBothMode(0, 0, position, buttons) == 0 && buttons[0] == 1;
    }));
    press.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &press, sizeof press);
    EXPECT_TRUE(eventually([&] {
        return lib.getMouseStateBothMode(0, 0, position, buttons) == 0 && buttons[0] == 0;
    }));

    int32_t x = 0, y = 0;
    ASSERT_EQ(lib.getCursorPosition(&x, &y), 0);
    // Mode 1 is expected to give the cursor's position rather than motion, so the pointer must
    // stay still between these two calls.
    ASSERT_EQ(lib.getMouseStateBothMode(1, 0, position, buttons), 0);
    EXPECT_EQ(position[0], x);
    EXPECT_EQ(position[1], y);
}

}  // namespace
