// The live view's frame at the sizes terminals come in.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "live/console_screen.h"
#include "live/stick_view.h"
#include "live/view_measure.h"
#include "live/watch_layout.h"

namespace {

// Checks the text that layoutFrame and deviceLines build for given window sizes and readings, and
// the view keys that viewKeys finds in console input records, with no console or device involved.
// Each layout test starts from a Fixture, changes copies of its devices or views, joins the
// resulting lines into one text and searches that or compares it whole. Views hold plain pointers
// to devices, so the devices, whether in the Fixture's vector or local copies, must stay where
// they are while a view is in use. The key test builds its records by hand.
struct Fixture {
    std::vector<WatchedDevice> devices;
    std::vector<DeviceView> views;

    // Four full joysticks, a keyboard with many keys down and a mouse.
    Fixture() {
        for (int i = 0; i < 4; ++i) {
            WatchedDevice stick{kDeviceJoystick, {}};
            stick.info.index = i;
            // The name has 47 characters, more than a row of 40 columns can hold, so narrow frames
            // must cut it.
            strcpy(stick.info.name.bytes, "A joystick with a rather long product name here");
            stick.info.axes = 8;
            stick.info.buttons = 32;
            stick.info.povs = 4;
            devices.push_back(stick);
        }
        WatchedDevice keyboard{kDeviceKeyboard, {}};
        strcpy(keyboard.info.name.bytes, "Keys");
        keyboard.info.buttons = 101;
        devices.push_back(keyboard);
        WatchedDevice mouse{kDeviceMouse, {}};
        strcpy(mouse.info.name.bytes, "Rodent");
        devices.push_back(mouse);
        // A second loop, after the last push_back: the vector may move its elements as it grows,
        // and a pointer taken while devices were still being added would then dangle.
        for (const WatchedDevice& device : devices) {
            DeviceView view;
            view.device = &device;
            views.push_back(view);
        }
        // Views stand in the order of the devices: 0 to 3 are the joysticks, 4 is the keyboard and
        // 5 the mouse.
        for (int i = 0; i < 40; ++i) views[4].reading.keys[i] = 1;
        views[0].reading.joystick.axes[0] = -32768;
        views[0].reading.joystick.buttons[31] = 1;
        views[5].reading.mouse.position[0] = -123456;
        // More than 32 bits hold (4294967295 at most unsigned), so a total kept or printed in 32
        // bits would show other digits.
        views[5].totalX = 9876543210;
    }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    // The last line gets its newline too, so a search can pin a line's end with "\n" wherever the
    // line stands.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(WatchLayout, FramesFitTheWindowAndShowOneDeviceWhenAllDoNot) {
    Fixture f;
    FrameHeader header{1234, 30.3, "cursor 1024, 768"};
    // A height of 0 sets no limit: at 40 columns all six devices show then, while a height of 15
    // or 20 leaves room for just the selected one.
    const struct {
        int width, height;
        bool allFit;
    } sizes[] = {{120, 40, false}, {80, 24, false},  {40, 15, false},
                 {40, 20, false},  {120, 200, true}, {40, 0, true}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::vector<std::string> lines = layoutFrame(header, f.views, 0, size.width, size.height);
        std::string text = joined(lines);
        // Height 0 is left out because no unsigned size is below 0. Elsewhere the frame must be
        // strictly shorter than the window.
        if (size.height > 0) {
            EXPECT_LT(lines.size(), static_cast<size_t>(size.height)) << text;
        }
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), static_cast<size_t>(size.width)) << line;
        EXPECT_EQ(lines[0].rfind("voveved-probe live  q quits", 0), 0u) << text;
        // Device 0, a joystick, is selected, so the keyboard's name can appear only in a frame
        // that shows more than the selection.
        EXPECT_EQ(text.find("keyboard #0") != std::string::npos, size.allFit) << text;
        EXPECT_EQ(text.find("device 1/6") != std::string::npos, !size.allFit) << text;
        EXPECT_EQ(text.find("Tab/arrows switch") != std::string::npos, !size.allFit) << text;
        if (size.allFit) {
            // Listed keys are never broken across lines.
            for (int i = 0; i < 40; ++i) {
                // The text looked for is a space, the name and the position in brackets, such as "
                // name(7)". A line break inside it would make the search fail.
                std::string key = std::string(vovevedKeyName(i)) + "(" + std::to_string(i) + ")";
                EXPECT_NE(text.find(" " + key), std::string::npos) << key << "\n" << text;
            }
        }
    }
}

// The row below the frame is where the cursor waits and the closing results
// go: a frame as tall as the window would lose its last line to them.
TEST(WatchLayout, TheWindowsLastRowStaysFree) {
    Fixture f;
    FrameHeader header{1, 30, "cursor 0, 0"};
    // The keyboard and the mouse: no sticks that could shrink to make room.
    std::vector<DeviceView> views(f.views.begin() + 4, f.views.end());
    // Height 0 gives the frame its natural number of lines, the measure for the two windows below:
    // one row more must fit both devices, exactly that many must not.
    const size_t tall = layoutFrame(header, views, 0, 120, 0).size();
    std::vector<std::string> roomy = layoutFrame(header, views, 0, 120, tall + 1);
    EXPECT_EQ(roomy.size(), tall);
    EXPECT_NE(joined(roomy).find("mouse #0"), std::string::npos) << joined(roomy);
    // With no free row left the layout falls back to the one selected device, which is why the
    // result is shorter than the window and not merely cut at its end.
    std::vector<std::string> exact = layoutFrame(header, views, 0, 120, tall);
    EXPECT_LT(exact.size(), tall) << joined(exact);
    EXPECT_NE(joined(exact).find("device 1/2"), std::string::npos) << joined(exact);
}

// The rows inside the X/Y box of a frame (0: none), and whether it stands
// beside the values (its top edge on the first axis's line).
// Beside the values, the boxes stand two cells after the widest of them.
struct BoxSeen {
    int rows = 0;
    bool beside = false;
    size_t gap = 0;  // beside: the blank cells before the boxes on the widest line
};
BoxSeen boxOf(const std::vector<std::string>& lines) {
    BoxSeen seen;
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t column = lines[i].find("+-X/Y-");
        if (column == std::string::npos) continue;
        seen.beside = lines[i].rfind("  X  [", 0) == 0;
        size_t end = i + 1;
        while (end < lines.size() && lines[end].size() > column && lines[end][column] == '|') ++end;
        seen.rows = static_cast<int>(end - i - 1);
        if (seen.beside) {
            seen.gap = column;
            for (size_t row = i; row <= end && row < lines.size(); ++row) {
                size_t last = lines[row].find_last_not_of(' ', column - 1);
                seen.gap =
                    std::min(seen.gap, last == std::string::npos ? column : column - 1 - last);
            }
        }
        break;
    }
    return seen;
}

// A joystick's sticks get the largest box that lets the frame fit, beside
// the values when the width leaves their bars room; when even one device
// does not fit, it keeps a box and as many of the words as fit with it,
// and names what it leaves out.
TEST(WatchLayout, SticksBoxesShrinkToFitAndAreLeftOutWhenSmall) {
    Fixture f;
    WatchedDevice stick = f.devices[0];
    stick.info.axes = 6;
    stick.info.buttons = 12;
    stick.info.povs = 1;
    std::vector<DeviceView> views = {f.views[0], f.views[5]};
    views[0].device = &stick;
    views[0].reading.joystick.axes[0] = 32767;
    FrameHeader header{1, 30, "cursor 0, 0"};
    const struct {
        int width, height;
        int boxRows;  // rows inside each box; 0: no box
        bool beside;
        bool allWords;  // every line on gate and rest
        bool allFit;
    } sizes[] = {
        {120, 40, 11, true, true, true},
        {120, 0, 11, false, true, true},
        {80, 0, 11, false, true, true},
        {80, 32, 11, false, true, true},
        {80, 30, 9, false, true, true},
        {80, 28, 7, true, true, true},
        {80, 24, 7, true, true, true},
        {80, 17, 3, true, true, false},
        {80, 15, 3, true, false, false},
        {40, 40, 7, false, true, true},
        {30, 40, 5, false, true, true},
        {28, 40, 3, false, true, true},
        {80, 12, 0, false, false, false},
        // Boxes that are no taller than the values cost no rows: the largest.
        {100, 17, 7, true, true, false},
        // Every device fits without the boxes, but the boxes fit the width:
        // one device at a time with its boxes.
        {40, 28, 3, false, true, false},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::vector<std::string> lines = layoutFrame(header, views, 0, size.width, size.height);
        std::string text = joined(lines);
        if (size.height > 0) {
            EXPECT_LT(lines.size(), static_cast<size_t>(size.height)) << text;
        }
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), static_cast<size_t>(size.width)) << line;
        BoxSeen box = boxOf(lines);
        EXPECT_EQ(box.rows, size.boxRows) << text;
        EXPECT_EQ(box.beside, size.beside) << text;
        EXPECT_EQ(box.gap, box.beside ? 2u : 0u) << text;
        // Both boxes on the same rows, the stick's dot on the right edge.
        EXPECT_EQ(text.find("-+  +-Rx/Ry-") != std::string::npos, size.boxRows > 0) << text;
        EXPECT_EQ(text.find("@|  |") != std::string::npos, size.boxRows > 0) << text;
        EXPECT_EQ(text.find("  Rx/Ry: leave the stick") != std::string::npos, size.allWords)
            << text;
        // What a kept box leaves out is named (a frame cut short says so
        // on its last line instead).
        EXPECT_EQ(text.find("  not shown: ") != std::string::npos,
                  !size.allWords && size.boxRows > 0)
            << text;
        EXPECT_EQ(text.find("mouse #0") != std::string::npos, size.allFit) << text;
    }
}

// A stick measured as a user leaves it: pushed round its gate, then let go
// off centre with a shaking Y, so that every line on gate and rest is long.
void pushRoundAndRest(DeviceView& view) {
    double t = 0;
    for (int i = 0; i < 360; i += 3, t += 1.0 / 30) {
        view.reading.joystick.axes[0] = static_cast<int>(32767 * cos(i * 3.14159265 / 180));
        view.reading.joystick.axes[1] = static_cast<int>(32767 * sin(i * 3.14159265 / 180));
        measureView(view, t);
    }
    for (int i = 0; i < 60; ++i, t += 1.0 / 30) {
        view.reading.joystick.axes[0] = 1800;
        view.reading.joystick.axes[1] = i % 2 ? 600 : -600;
        measureView(view, t);
    }
}

// At the sizes terminals come in, watching one joystick or every device: the
// joystick keeps a box; no row is left blank, neither between parts nor
// where a part was left out (the first part left out would not fit); what
// is left out is named, and Tab switches whenever not everything shows.
TEST(WatchLayout, WhatDoesNotFitIsNamedAndLeavesNoBlankRows) {
    Fixture f;
    WatchedDevice stick = f.devices[0];
    stick.info.axes = 6;
    stick.info.buttons = 12;
    stick.info.povs = 1;
    std::vector<DeviceView> every = {f.views[0], f.views[4], f.views[5]};
    every[0].device = &stick;
    pushRoundAndRest(every[0]);
    FrameHeader header{1, 30, "cursor 0, 0"};
    const struct {
        int width, height;
        bool box;
    } sizes[] = {{80, 24, true}, {100, 30, true}, {120, 40, true}, {80, 20, true},
                 {80, 16, true}, {60, 30, true},  {40, 24, true},  {40, 18, false}};
    for (bool all : {false, true}) {
        std::vector<DeviceView> views(every.begin(), every.begin() + (all ? 3 : 1));
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         (all ? ", every device" : ", one joystick"));
            std::vector<std::string> lines = layoutFrame(header, views, 0, size.width, size.height);
            std::string text = joined(lines);
            ASSERT_LT(lines.size(), static_cast<size_t>(size.height)) << text;
            EXPECT_EQ(boxOf(lines).rows > 0, size.box) << text;
            for (const std::string& line : lines) {
                EXPECT_LE(line.size(), static_cast<size_t>(size.width)) << text;
                EXPECT_NE(line.find_first_not_of(' '), std::string::npos) << text;
            }
            bool everyDevice = text.find("keyboard #0") != std::string::npos || !all;
            bool leftOut = text.find("  not shown: ") != std::string::npos;
            EXPECT_EQ(text.find("Tab/arrows switch") != std::string::npos,
                      all && (leftOut || !everyDevice))
                << text;
            // The parts in order: those shown, then those named left out.
            size_t unused = size.height - 1 - lines.size();
            std::string unwrapped = text;  // the note's continuation lines joined
            for (size_t at; (at = unwrapped.find("\n    ")) != std::string::npos;)
                unwrapped.replace(at, 5, " ");
            bool dropping = false;
            for (const StickWords& part : stickWords(every[0], size.width)) {
                bool shown = text.find("\n" + part.lines[0] + "\n") != std::string::npos;
                std::string name = part.stick + (part.rest ? "'s" : "'s gate");
                if (!shown && !dropping) {
                    EXPECT_LT(unused, part.lines.size()) << name << " would fit\n" << text;
                }
                dropping = dropping || !shown;
                EXPECT_EQ(shown, !dropping) << name << "\n" << text;
                if (!shown) {
                    EXPECT_NE(unwrapped.find(name), std::string::npos) << name << "\n" << text;
                }
            }
            EXPECT_EQ(leftOut, dropping || !size.box) << text;
        }
    }
}

// A frame cut short names on its last row the parts it cut, as many as fit.
TEST(WatchLayout, AFrameCutShortNamesWhatItCuts) {
    Fixture f;
    WatchedDevice stick = f.devices[0];
    stick.info.axes = 6;
    stick.info.buttons = 12;
    stick.info.povs = 1;
    std::vector<DeviceView> views = {f.views[0], f.views[5]};
    views[0].device = &stick;
    FrameHeader header{1, 30, "cursor 0, 0"};
    const struct {
        int width, height;
        const char* last;
    } sizes[] = {
        {80, 12, "  ... 4 more lines (buttons, gates and rests): enlarge the window"},
        {56, 12, "  ... 4 more lines (buttons, ...): enlarge the window"},
        {40, 12, "  ... 7 more lines: enlarge the window"},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::vector<std::string> lines = layoutFrame(header, views, 0, size.width, size.height);
        EXPECT_EQ(lines.back(), size.last) << joined(lines);
        EXPECT_EQ(lines.size(), static_cast<size_t>(size.height - 1)) << joined(lines);
    }
}

TEST(WatchLayout, TheSelectedDeviceIsTheOneShown) {
    Fixture f;
    FrameHeader header{1, 30, "cursor 0, 0"};
    // The selection counts from 0 and the frame from 1, so 5 shows as "device 6/6".
    std::string text = joined(layoutFrame(header, f.views, 5, 40, 15));
    EXPECT_NE(text.find("device 6/6"), std::string::npos) << text;
    EXPECT_NE(text.find("mouse #0 \"Rodent\"\n  motion -123456,0"), std::string::npos) << text;
    EXPECT_NE(text.find("total 9876543210,0"), std::string::npos) << text;
    EXPECT_EQ(text.find("joystick"), std::string::npos) << text;
}

TEST(WatchLayout, AJoystickShowsWhatItHasAndEveryButton) {
    Fixture f;
    f.views[1].device = &f.devices[1];
    WatchedDevice small = f.devices[1];
    small.info.axes = 2;
    small.info.buttons = 6;
    small.info.povs = 0;
    DeviceView view;
    view.device = &small;
    view.reading.joystick.buttons[5] = 1;
    view.reading.joystick.axes[5] = 77;  // Rz beyond the count, but it moves
    view.axisMoved[5] = true;
    std::string text = joined(deviceLines(view, 40, {}));
    // Then the words on X/Y, its box left out.
    const std::string values =
        "joystick #1 \"A joystick with a rather lo\n"
        "  X  [------------#------------]      0\n"
        "  Y  [------------#------------]      0\n"
        "  Rz [------------#------------]     77\n"
        "  buttons\n"
        "    0   1   2   3   4 [ 5]\n"
        "  X/Y: move the stick round its edge;\n";
    EXPECT_EQ(text.substr(0, values.size()), values) << text;
}

TEST(WatchLayout, FailedOpensAndReadsShowTheCall) {
    Fixture f;
    WatchedDevice closed = f.devices[4];
    closed.info.open = -2147024891;
    DeviceView view;
    view.device = &closed;
    EXPECT_EQ(joined(deviceLines(view, 80, {})),
              "keyboard #0 \"Keys\"\n"
              "  openDevice(1, 0) -> -2147024891 0x80070005 E_ACCESSDENIED\n");
    view.device = &f.devices[5];
    view.reading.status = kInputLost;
    EXPECT_EQ(joined(deviceLines(view, 80, {})),
              "mouse #0 \"Rodent\"\n"
              "  getMouseStateBothMode(0, 0) -> -2000000005 kInputLost\n");
}

// Too small for even one device: the frame still names the device shown and
// says that the window is too small, in every row it has.
TEST(WatchLayout, ATinyWindowNamesTheDeviceAndSaysItIsTooSmall) {
    Fixture f;
    FrameHeader header{1, 30, "cursor 1024, 768"};
    // The selected index runs over all kinds, while the name counts within its kind: 4 is
    // "keyboard #0" and 5 is "mouse #0".
    const struct {
        int width, height;
        size_t selected;
        const char* device;
    } sizes[] = {{20, 5, 0, "joystick #0"},
                 {20, 5, 4, "keyboard #0"},
                 {20, 4, 5, "mouse #0"},
                 {40, 6, 2, "joystick #2"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::vector<std::string> lines =
            layoutFrame(header, f.views, size.selected, size.width, size.height);
        std::string text = joined(lines);
        EXPECT_LT(lines.size(), static_cast<size_t>(size.height)) << text;
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), static_cast<size_t>(size.width)) << line;
        EXPECT_EQ(lines[0].rfind("voveved-probe live", 0), 0u) << text;
        EXPECT_NE(text.find(size.device), std::string::npos) << text;
        // The message has a short form, matched whole, for windows where the longer one has no
        // room. Its 16 characters fit in 20 columns.
        const std::string& last = lines.back();
        EXPECT_TRUE(last == "window too small" ||
                    last.find("enlarge the window") != std::string::npos)
            << text;
    }
}

TEST(WatchLayout, AnUnpluggedDeviceSaysSo) {
    Fixture f;
    WatchedDevice gone = f.devices[0];
    gone.present = false;
    DeviceView view;
    view.device = &gone;
    view.reading.status = kInputLost;
    EXPECT_EQ(joined(deviceLines(view, 80, {})),
              "joystick #0 \"A joystick with a rather long product name here\"\n"
              "  unplugged: shown again when it is back\n");
}

// Builds one key record, a press unless down is false. Keys without a character, such as the
// arrows, pass 0 and are told apart by their virtual key code.
INPUT_RECORD keyRecord(WORD virtualKey, wchar_t character, bool down = true) {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

// Keys typed faster than frames arrive in one read: each counts, in order.
TEST(ViewKeys, EveryKeyOfARead) {
    INPUT_RECORD mouse = {};
    mouse.EventType = MOUSE_EVENT;
    // The first case holds a release between two presses, and the third a letter without a meaning
    // and a mouse record. None of these may add a key or end the reading before the records that
    // follow.
    const struct {
        const char* what;
        std::vector<INPUT_RECORD> records;
        std::vector<ViewKey> keys;
    } cases[] = {
        {"Tab q",
         {keyRecord(VK_TAB, L'\t'), keyRecord(VK_TAB, L'\t', false), keyRecord('Q', L'q')},
         {ViewKey::next, ViewKey::quit}},
        {"Right Right Right",
         {keyRecord(VK_RIGHT, 0), keyRecord(VK_RIGHT, 0), keyRecord(VK_RIGHT, 0)},
         {ViewKey::next, ViewKey::next, ViewKey::next}},
        {"x, a mouse record, Left, Esc",
         {keyRecord('X', L'x'), mouse, keyRecord(VK_LEFT, 0), keyRecord(VK_ESCAPE, 27)},
         {ViewKey::previous, ViewKey::quit}},
        {"key releases only", {keyRecord('Q', L'q', false)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ViewKey> keys =
            viewKeys(c.records.data(), static_cast<DWORD>(c.records.size()));
        EXPECT_EQ(keys, c.keys);
    }
}

}  // namespace
