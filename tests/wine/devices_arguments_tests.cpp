// voveved-virtual-devices' command line read without the bus: each command
// and option as written, and each refusal with its message. What needs the
// joystick's layout (set's axes, hats, buttons and mask) is checked by the
// command, against the bus, in virtual_devices_tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices_arguments.h"

namespace {

using vjoy::DevicesAction;
using vjoy::DevicesCommand;
using vjoy::SetChange;
using Kind = SetChange::Kind;

// Joins the arguments with single spaces to label a case when it fails. Nothing is quoted, so
// {"plug", "--name", ""} becomes "plug --name " and the empty argument shows just as a trailing
// space. An empty list gives an empty label.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    // The space goes in front of an argument once text holds something, which keeps the label free
    // of a leading space.
    for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text;
}

// Feeds accepted command lines to readDevicesCommand and checks the action and the fields each
// case cares about. Several values sit right on a limit whose next value is in the refusal table
// below: a name of 63 characters here and 64 there, 864000 seconds here and 864001 there. Moving a
// limit therefore means changing both tables.
TEST(DevicesArguments, EachCommandAndOptionAsWritten) {
    // One accepted command line. The arguments start at the command itself, without a program
    // name.
    struct Case {
        std::vector<std::string> args;
        DevicesAction action;
        // Checks the fields beyond the action. It is nullptr where the action is the whole result,
        // as for install or count, and the loop below then skips the call.
        std::function<void(const DevicesCommand&)> expect;
    };
    const Case cases[] = {
        {{"--help"}, DevicesAction::help, nullptr},
        {{"-h", "plug"}, DevicesAction::help, nullptr},
        {{"install"}, DevicesAction::install, nullptr},
        {{"hold"}, DevicesAction::hold, nullptr},
        {{"end"}, DevicesAction::end, nullptr},
        {{"count"}, DevicesAction::count, nullptr},
        {{"plug"},
         DevicesAction::plug,
         [](const DevicesCommand& c) {
             // The expected values come from a default-built layout rather than from literals, so
             // a change of the defaults needs no change here.
             vjoy::JoystickLayout defaults;
             EXPECT_EQ(c.name, "");
             EXPECT_EQ(c.layout.axes, defaults.axes);
             EXPECT_EQ(c.layout.buttons, defaults.buttons);
             EXPECT_EQ(c.layout.hats, defaults.hats);
             // With neither --report nor --interval given the value is -1, which keeps "not
             // chosen" apart from the 0 that on-change gives.
             EXPECT_EQ(c.reportIntervalMs, -1);
         }},
        {{"plug", "--name", "Stick", "--axes", "x,RZ,Slider1", "--buttons", "12", "--hats", "3",
          "--range", "0", "1023", "--report", "on-change"},
         DevicesAction::plug,
         [](const DevicesCommand& c) {
             EXPECT_EQ(c.name, "Stick");
             // The axes are a mask with one bit for each name, in the order X Y Z Rx Ry Rz Slider0
             // Slider1. So x is bit 0 (0x1), RZ is bit 5 (0x20) and Slider1 is bit 7 (0x80), and
             // letter case does not matter.
             EXPECT_EQ(c.layout.axes, 0x1u | 0x20u | 0x80u);
             EXPECT_EQ(c.layout.buttons, 12);
             EXPECT_EQ(c.layout.hats, 3);
             EXPECT_EQ(c.layout.logicalMin, 0);
             EXPECT_EQ(c.layout.logicalMax, 1023);
             // on-change is stored as an interval of 0. That is why --interval 0 can be refused
             // below: its smallest value is 1.
             EXPECT_EQ(c.reportIntervalMs, 0);
         }},
        {{"plug", "--axes", "none", "--buttons", "1", "--hats", "0", "--range", "-32768", "32767",
          "--report", "steady", "--interval", "1000"},
         DevicesAction::plug,
         [](const DevicesCommand& c) {
             // "none" clears the mask. The line is still accepted because one button is left; with
             // no buttons and no hats either, it is refused.
             EXPECT_EQ(c.layout.axes, 0u);
             EXPECT_EQ(c.layout.buttons, 1);
             EXPECT_EQ(c.layout.hats, 0);
             // A value may begin with a dash without being taken for an option. This range is also
             // the widest allowed: 32767 - (-32768) = 65535, while -1 to 65535 is 65536 apart and
             // is refused below.
             EXPECT_EQ(c.layout.logicalMin, -32768);
             EXPECT_EQ(c.reportIntervalMs, 1000);
         }},
        {{"plug", "--axes", "ALL", "--name", std::string(63, 'n')},
         DevicesAction::plug,
         [](const DevicesCommand& c) {
             // Eight axes fill the low eight bits, so "ALL" gives 0xFF. The word is matched in any
             // letter case, unlike the "all" of unplug, where "All" is refused.
             EXPECT_EQ(c.layout.axes, 0xFFu);
             EXPECT_EQ(c.name.size(), 63u);
         }},
        {{"set", "15"},
         DevicesAction::set,
         [](const DevicesCommand& c) {
             // 15 is the highest id. Valid ids are not negative, which leaves -1 free to mean all
             // joysticks for unplug.
             EXPECT_EQ(c.id, 15);
             // A set without changes is accepted, not treated as a missing argument.
             EXPECT_TRUE(c.changes.empty());
         }},
        {{"set",   "0",        "--axis", "rx",    "-5",        "--hat",  "2",        "down-left",
          "--hat", "0",        "-1",     "--hat", "1",         "270",    "--button", "31",
          "down",  "--button", "3",      "up",    "--buttons", "0x1000", "--rest"},
         DevicesAction::set,
         [](const DevicesCommand& c) {
             EXPECT_EQ(c.id, 0);
             // The changes stay in the order written: one axis, three hats, two buttons, one mask
             // and the rest. The count is asserted because the lines below index into the list,
             // and a shorter one would be read past its end.
             ASSERT_EQ(c.changes.size(), 8u);
             EXPECT_EQ(c.changes[0].kind, Kind::axis);
             // The index follows the same name order as the mask bits: X 0, Y 1, Z 2, Rx 3.
             EXPECT_EQ(c.changes[0].axis, 3);
             // The name is kept as typed, "rx" and not "Rx", beside the index found for it.
             EXPECT_EQ(c.changes[0].control, "rx");
             // The value stays text here, since whether it fits depends on the range of the
             // joystick.
             EXPECT_EQ(c.changes[0].value, "-5");
             EXPECT_EQ(c.changes[1].kind, Kind::hat);
             EXPECT_EQ(c.changes[1].control, "2");
             // Directions count clockwise from north in steps of 45 degrees, so down-left is 225 /
             // 45 = 5.
             EXPECT_EQ(c.changes[1].direction, 5);
             // -1 is the centred hat, and as an argument it is not mistaken for an option.
             EXPECT_EQ(c.changes[2].direction, -1);
             // Degrees are taken too: 270 / 45 = 6. A number between the steps, such as 10, is
             // refused, and so is 360, which does not wrap to 0.
             EXPECT_EQ(c.changes[3].direction, 6);
             EXPECT_EQ(c.changes[4].kind, Kind::button);
             EXPECT_EQ(c.changes[4].control, "31");
             EXPECT_TRUE(c.changes[4].down);
             EXPECT_FALSE(c.changes[5].down);
             EXPECT_EQ(c.changes[6].kind, Kind::buttons);
             // The mask is kept as written, with its 0x prefix, and is not turned into a number at
             // this stage.
             EXPECT_EQ(c.changes[6].value, "0x1000");
             EXPECT_EQ(c.changes[7].kind, Kind::rest);
         }},
        {{"set", "1", "--buttons", "5", "--hat", "0", "Centered"},
         DevicesAction::set,
         [](const DevicesCommand& c) {
             ASSERT_EQ(c.changes.size(), 2u);
             EXPECT_EQ(c.changes[0].kind, Kind::buttons);
             EXPECT_EQ(c.changes[0].value, "5");
             // "Centered" gives the same -1 as the number, whatever its letter case.
             EXPECT_EQ(c.changes[1].direction, -1);
         }},
        {{"pattern", "3", "864000"},
         DevicesAction::pattern,
         [](const DevicesCommand& c) {
             EXPECT_EQ(c.id, 3);
             EXPECT_EQ(c.seconds, 864000);
         }},
        {{"unplug", "all"},
         DevicesAction::unplug,
         [](const DevicesCommand& c) { EXPECT_EQ(c.id, -1); }},
        {{"unplug", "7"},
         DevicesAction::unplug,
         [](const DevicesCommand& c) { EXPECT_EQ(c.id, 7); }},
        {{"key", "press", "escape", "LShift", "104", "0"},
         DevicesAction::key,
         [](const DevicesCommand& c) {
             EXPECT_EQ(c.how, "press");
             // Names and positions can be mixed and keep their order. A name is found in any
             // letter case, and a plain number from 0 to 104 is the position itself.
             EXPECT_EQ(c.keys, (std::vector<int>{vjoy::keyPosition("Escape"),
                                                 vjoy::keyPosition("lshift"), 104, 0}));
             // Guards the comparison above: if keyPosition gave the same negative result for both
             // spellings of an unknown name, the two lists would still agree.
             EXPECT_GE(c.keys[0], 0);
         }},
        {{"key", "up", "Q"},
         DevicesAction::key,
         [](const DevicesCommand& c) { EXPECT_EQ(c.how, "up"); }},
        {{"mouse", "move", "-100000", "100000"},
         DevicesAction::mouse,
         [](const DevicesCommand& c) {
             EXPECT_EQ(c.how, "move");
             EXPECT_EQ(c.dx, -100000);
             EXPECT_EQ(c.dy, 100000);
         }},
        {{"mouse", "click", "3"},
         DevicesAction::mouse,
         [](const DevicesCommand& c) {
             EXPECT_EQ(c.how, "click");
             EXPECT_EQ(c.button, 3);
         }},
        {{"mouse", "wheel", "-32768"},
         DevicesAction::mouse,
         [](const DevicesCommand& c) { EXPECT_EQ(c.wheel, -32768); }},
        {{"replay", "r.jsonl"},
         DevicesAction::replay,
         [](const DevicesCommand& c) {
             EXPECT_EQ(c.files, std::vector<std::string>{"r.jsonl"});
             // Without options a recording plays at its own speed, with no delay and no timing
             // file.
             EXPECT_EQ(c.speed, 1);
             EXPECT_EQ(c.after, 0);
             EXPECT_EQ(c.timing, "");
         }},
        {{"replay", "r.jsonl", "--speed", "0.25", "--after", "3600", "--timing", "t.jsonl"},
         DevicesAction::replay,
         [](const DevicesCommand& c) {
             // 0.25 has an exact binary form, so comparing for equality needs no tolerance.
             EXPECT_EQ(c.speed, 0.25);
             EXPECT_EQ(c.after, 3600);
             EXPECT_EQ(c.timing, "t.jsonl");
         }},
        {{"replay", "--fast", "--fast", "--after", "0.5"},
         DevicesAction::replay,
         [](const DevicesCommand& c) {
             // The first argument after replay is the recording even when it looks like an option;
             // the second --fast is the option.
             EXPECT_EQ(c.files, std::vector<std::string>{"--fast"});
             // --fast is stored as speed 0. An explicit --speed 0 is refused below, so the two
             // cannot be confused.
             EXPECT_EQ(c.speed, 0);
             EXPECT_EQ(c.after, 0.5);
         }},
        {{"compare", "a.jsonl", "b.jsonl"},
         DevicesAction::compare,
         [](const DevicesCommand& c) {
             EXPECT_EQ(c.files, (std::vector<std::string>{"a.jsonl", "b.jsonl"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        // Command and error are built anew for each case, so nothing read by one case can satisfy
        // the next.
        DevicesCommand command;
        std::string error;
        // A refused line ends the whole test, because the fields of a command that was not read
        // mean nothing. The parser's own message is printed with the failure.
        ASSERT_TRUE(vjoy::readDevicesCommand(c.args, &command, &error)) << error;
        EXPECT_EQ(command.action, c.action);
        if (c.expect) c.expect(command);
    }
}

// Feeds lines that must be refused and compares the complete message, so rewording one in the
// parser means editing it here too. Numbers are read strictly: "+3", "0x10", "1e3", ".5" and the
// key "0001" are all refused, though the joystick id "07" is read as 7.
TEST(DevicesArguments, EachRefusalSaysWhy) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"count", "1"}, "unknown command \"count\" or its arguments"},
        {{"install", "now"}, "unknown command \"install\" or its arguments"},
        {{"plug", "--name"}, "--name needs a value"},
        {{"plug", "--buttons"}, "--buttons needs a value"},
        {{"plug", "--interval"}, "--interval needs a value"},
        {{"plug", "--range", "0"}, "--range needs MIN and MAX"},
        {{"plug", "--bogus"}, "plug does not take \"--bogus\""},
        {{"plug", "Stick"}, "plug does not take \"Stick\""},
        {{"plug", "--name", ""}, "--name needs 1 to 63 characters"},
        {{"plug", "--name", std::string(64, 'n')}, "--name needs 1 to 63 characters"},
        {{"plug", "--hats", "5"}, "--hats needs a count from 0 to 4, not \"5\""},
        {{"plug", "--buttons", "33"}, "--buttons needs a count from 0 to 32, not \"33\""},
        {{"plug", "--buttons", "+3"}, "--buttons needs a count from 0 to 32, not \"+3\""},
        {{"plug", "--buttons", "-"}, "--buttons needs a count from 0 to 32, not \"-\""},
        {{"plug", "--range", "10", "5"},
         "the logical range needs MIN below MAX, from -32768 to 65535, at most 65535 apart"},
        {{"plug", "--range", "-1", "65535"},
         "the logical range needs MIN below MAX, from -32768 to 65535, at most 65535 apart"},
        {{"plug", "--range", "0", "70000"}, "--range needs two whole numbers from -32768 to 65535"},
        {{"plug", "--range", "x", "1"}, "--range needs two whole numbers from -32768 to 65535"},
        {{"plug", "--axes", "X,Q"},
         "--axes: \"X,Q\" is not a list of X Y Z Rx Ry Rz Slider0 Slider1"},
        {{"plug", "--axes", "X,"},
         "--axes: \"X,\" is not a list of X Y Z Rx Ry Rz Slider0 Slider1"},
        {{"plug", "--axes", "none", "--buttons", "0", "--hats", "0"},
         "a joystick needs an axis, a hat or a button"},
        {{"plug", "--interval", "0"}, "--interval needs milliseconds from 1 to 1000, not \"0\""},
        {{"plug", "--interval", "1001"},
         "--interval needs milliseconds from 1 to 1000, not \"1001\""},
        {{"plug", "--report", "on-change", "--interval", "5"},
         "--interval is for a steady device, not --report on-change"},
        {{"plug", "--report", "sometimes"}, "--report is steady or on-change, not \"sometimes\""},
        {{"set"}, "set needs a joystick id"},
        {{"set", "16"}, "a joystick id is a number from 0 to 15, not \"16\""},
        {{"set", "x1"}, "a joystick id is a number from 0 to 15, not \"x1\""},
        {{"set", "0", "--axis", "X"}, "--axis needs an axis and a value"},
        {{"set", "0", "--axis", "Q", "5"}, "joystick 0 has no axis \"Q\""},
        // The id as the command names it once the bus has the joystick.
        {{"set", "07", "--axis", "Slider2", "5"}, "joystick 7 has no axis \"Slider2\""},
        {{"set", "0", "--hat", "0"}, "--hat needs a hat and a direction"},
        {{"set", "0", "--hat", "0", "sideways"}, "\"sideways\" is not a hat direction"},
        {{"set", "0", "--hat", "0", "10"}, "\"10\" is not a hat direction"},
        {{"set", "0", "--hat", "0", "360"}, "\"360\" is not a hat direction"},
        {{"set", "0", "--button", "1"}, "--button needs a button and down or up"},
        {{"set", "0", "--button", "1", "pressed"}, "a button goes down or up, not \"pressed\""},
        {{"set", "0", "--buttons"}, "--buttons needs a mask"},
        {{"set", "0", "--rest", "--bogus"}, "set does not take \"--bogus\""},
        {{"pattern", "0"}, "pattern needs a joystick id and the seconds to run"},
        {{"pattern", "0", "0"}, "pattern runs 1 to 864000 seconds, not \"0\""},
        {{"pattern", "0", "864001"}, "pattern runs 1 to 864000 seconds, not \"864001\""},
        {{"pattern", "16", "5"}, "a joystick id is a number from 0 to 15, not \"16\""},
        {{"unplug"}, "unplug needs a joystick id or all"},
        {{"unplug", "16"}, "a joystick id is a number from 0 to 15, not \"16\""},
        {{"unplug", "All"}, "a joystick id is a number from 0 to 15, not \"All\""},
        {{"key", "down"}, "key needs down, up or press and at least one key"},
        {{"key", "tap", "A"}, "key takes down, up or press, not \"tap\""},
        {{"key", "down", "Q", "NoSuchKey"},
         "\"NoSuchKey\" is neither a key name of voveved.h nor a position from 0 to 104"},
        {{"key", "down", "105"},
         "\"105\" is neither a key name of voveved.h nor a position from 0 to 104"},
        {{"key", "down", "0001"},
         "\"0001\" is neither a key name of voveved.h nor a position from 0 to 104"},
        {{"mouse"}, "mouse needs move, down, up, click or wheel"},
        {{"mouse", "move", "1"},
         "mouse move needs DX and DY, whole numbers from -100000 to 100000"},
        {{"mouse", "move", "1", "100001"},
         "mouse move needs DX and DY, whole numbers from -100000 to 100000"},
        {{"mouse", "click", "4"}, "mouse click needs a button from 0 to 3"},
        {{"mouse", "down"}, "mouse down needs a button from 0 to 3"},
        {{"mouse", "wheel", "many"}, "mouse wheel needs a delta from -32768 to 32767"},
        {{"mouse", "wheel", "32768"}, "mouse wheel needs a delta from -32768 to 32767"},
        {{"mouse", "drag"}, "mouse takes move, down, up, click or wheel, not \"drag\""},
        {{"replay"}, "replay needs a recording"},
        {{"replay", "r.jsonl", "--speed"}, "--speed needs a value"},
        {{"replay", "r.jsonl", "--after"}, "--after needs a value"},
        {{"replay", "r.jsonl", "--timing"}, "--timing needs a value"},
        {{"replay", "r.jsonl", "--loop"}, "replay does not take \"--loop\""},
        {{"replay", "r.jsonl", "--speed", "0"},
         "--speed needs a factor from 0.01 to 1000, not \"0\""},
        {{"replay", "r.jsonl", "--speed", "1001"},
         "--speed needs a factor from 0.01 to 1000, not \"1001\""},
        {{"replay", "r.jsonl", "--speed", "0x10"},
         "--speed needs a factor from 0.01 to 1000, not \"0x10\""},
        {{"replay", "r.jsonl", "--speed", "1e3"},
         "--speed needs a factor from 0.01 to 1000, not \"1e3\""},
        {{"replay", "r.jsonl", "--speed", "2", "--fast"}, "--speed and --fast exclude each other"},
        {{"replay", "r.jsonl", "--after", "3601"},
         "--after needs seconds from 0 to 3600, not \"3601\""},
        {{"replay", "r.jsonl", "--after", "-1"},
         "--after needs seconds from 0 to 3600, not \"-1\""},
        {{"replay", "r.jsonl", "--after", ".5"},
         "--after needs seconds from 0 to 3600, not \".5\""},
        {{"compare", "a.jsonl"}, "compare needs two recordings"},
        {{"compare", "a", "b", "c"}, "compare needs two recordings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.first));
        DevicesCommand command;
        std::string error;
        // Failures here do not stop the loop, so one run shows each refusal that went wrong.
        EXPECT_FALSE(vjoy::readDevicesCommand(c.first, &command, &error));
        // The string is compared with the literal by content, not by address. If a line is wrongly
        // accepted and error stays empty, this check fails as well.
        EXPECT_EQ(error, c.second);
    }
}

}  // namespace
