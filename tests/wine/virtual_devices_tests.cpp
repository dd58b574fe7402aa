// voveved-virtual-devices as a user runs it, read back through the library on
// Wine's own DirectInput: a described joystick, its values checked, and keys
// and mouse input sent from the command's own process.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/wine_library_fixture.h"
#include "virtual_joystick.h"

namespace {

// Starts the command-line program as a child process for each step a test takes, then judges it
// twice: by exit code and printed text, and by what the library or the bus reports afterwards. The
// fixture empties the bus before and after each test, so a test can count on its first joystick
// being index 0. Input crosses a process boundary and arrives some time after the command has
// ended, so reads go through a polling helper instead of being checked once. Tests that give bad
// input also check that the exit code is 2 and that the devices were left alone.
struct CommandRun {
    int code;
    std::string output;
};

CommandRun command(const std::string& arguments) {
    CommandRun run;
    run.code = runChild("voveved-virtual-devices.exe " + arguments, &run.output);
    return run;
}

// Polls about every 5 ms until the condition holds or the time is up. The unsigned subtraction
// survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms. The last call after the
// loop means the condition is tested at least once, even with a limit of 0. A condition may run
// many times, so one with side effects has to accumulate them, as the mouse test does.
bool eventually(const std::function<bool()>& condition, DWORD milliseconds = 3000) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(5)) {
        if (condition()) return true;
    }
    return condition();
}

// Starts a command line of the tool in the background, its output dropped.
bool startQuiet(std::string commandLine, PROCESS_INFORMATION* process) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE none = CreateFileA("NUL", GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = none;
    bool started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, process) != FALSE;
    CloseHandle(none);
    return started;
}

// The length is bounded by the buffer size, so a name that fills the buffer with no terminator is
// not read past its end.
std::string nameOf(const char* name) {
    return std::string(name, strnlen(name, kProductNameSize));
}

class VirtualDevicesCommandTest : public WineLibraryTest {
protected:
    void SetUp() override {
        WineLibraryTest::SetUp();
        // Joysticks left plugged by an earlier run would take index 0 from the one a test plugs. A
        // fatal failure here makes the framework skip the test body.
        ASSERT_EQ(command("unplug all").code, 0);
    }
    void TearDown() override {
        lib.closeAllDevice();
        // A non-fatal check, so the base class still tears down when unplugging fails.
        EXPECT_EQ(command("unplug all").code, 0);
        WineLibraryTest::TearDown();
    }
    // Plugs through the command and returns the id it printed.
    std::string plug(const std::string& options) {
        CommandRun run = command("plug " + options);
        // The fatal assertions need a function returning void, so a failure here is recorded and
        // the caller carries on. It then gets the error text in place of an id, which means that a
        // non-empty result alone does not prove success.
        EXPECT_EQ(run.code, 0) << run.output;
        // Strips the line end, so that "0\r\n" becomes "0" and the id can be pasted into the next
        // command or parsed as a number.
        while (!run.output.empty() && (run.output.back() == '\n' || run.output.back() == '\r'))
            run.output.pop_back();
        return run.output;
    }
    // Receives one whole snapshot from the library. In axes, X is element 0 and Rz is element 5,
    // whichever axes the joystick was plugged with.
    struct Joystick {
        int32_t axes[8];
        uint8_t buttons[32];
        int32_t povs[4];
        int32_t extended[24];
    };
    // The fields are uninitialized until a first read succeeds, so conditions test this result
    // before they look at a value.
    bool read(Joystick* j) {
        return lib.getJoystickState(0, j->axes, j->buttons, j->povs, j->extended) == 0;
    }
};

// The valid indexes are buttons 0 to 11 and hats 0 to 2. The bad-value test steps just past these
// limits and past the range, so changing a number here means changing its cases and expected
// messages too.
const char kDescribed[] =
    "--name \"Described Stick\" --axes X,Y,Rz --buttons 12 --hats 3 --range 0 1023 --report "
    "on-change";

TEST_F(VirtualDevicesCommandTest, PlugsTheJoystickAsDescribedAndSetsOnlyTheNamedControls) {
    std::string id = plug(kDescribed);
    ASSERT_FALSE(id.empty());
    int32_t axes = 0, buttons = 0, povs = 0;
    char name[kProductNameSize];
    ASSERT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, name), 0);
    EXPECT_EQ(nameOf(name), "Described Stick");
    // On change means no report interval; a steady one keeps the one given.
    vjoy::Bus bus;
    vjoy::Controller described;
    vjoy::JoystickInput input;
    ASSERT_TRUE(bus.open());
    ASSERT_TRUE(bus.describe(std::stoi(id), &described, &input));
    EXPECT_EQ(described.reportIntervalMs, 0u);
    // This second joystick comes after the information for index 0 has been read and goes before
    // device 0 is opened, so the reads below cannot pick it up by mistake.
    std::string steady = plug("--interval 7");
    ASSERT_TRUE(bus.describe(std::stoi(steady), &described, &input));
    EXPECT_EQ(described.reportIntervalMs, 7u);
    EXPECT_EQ(command("unplug " + steady).code, 0);
    EXPECT_EQ(axes, 3);
    EXPECT_EQ(buttons, 12);
    EXPECT_EQ(povs, 3);
    ASSERT_EQ(lib.openDevice(0, 0), 0);

    // Wine 8's DirectInput reads every POV of a HID device by the hat usage
    // alone, so each shows the first hat: only POV 0 can be told apart.
    ASSERT_EQ(command("set " + id + " --axis Rz 1023 --hat 0 right --button 11 down").code, 0);
    Joystick j;
    // The top of the range, 1023, reads as 32767, the top of the library's scale. The wait ends on
    // the axis alone, and the hat and button are then checked in that same snapshot, so one set
    // command has to deliver its changes together.
    EXPECT_TRUE(eventually([&] { return read(&j) && j.axes[5] == 32767; })) << j.axes[5];
    EXPECT_EQ(j.povs[0], 90);
    EXPECT_EQ(j.buttons[11], 1);
    // A second set keeps what the first one set.
    ASSERT_EQ(command("set " + id + " --axis X 0 --button 2 down").code, 0);
    // The bottom of the range, 0, reads as -32768.
    EXPECT_TRUE(eventually([&] { return read(&j) && j.axes[0] == -32768; })) << j.axes[0];
    EXPECT_EQ(j.axes[5], 32767);
    EXPECT_EQ(j.povs[0], 90);
    EXPECT_EQ(j.buttons[2], 1);
    EXPECT_EQ(j.buttons[11], 1);
    // A hat takes degrees as well as a word. They run clockwise from up, so "right" read as 90
    // above and 225 is down and left.
    ASSERT_EQ(command("set " + id + " --hat 0 225").code, 0);
    EXPECT_TRUE(eventually([&] { return read(&j) && j.povs[0] == 225; })) << j.povs[0];
    ASSERT_EQ(command("set " + id + " --rest").code, 0);
    EXPECT_TRUE(eventually([&] { return read(&j) && j.buttons[11] == 0; }));
    EXPECT_EQ(j.povs[0], -1);
    // The range 0 to 1023 has no exact middle. One step is 65535 / 1023, about 64 units, so 511
    // reads near -32 and 512 near 32, and the tolerance of one step accepts either.
    EXPECT_NEAR(j.axes[0], 0, 64);
}

// A name is the code page's bytes on the command line, and DirectInput gives
// the same bytes back (each byte above 0x7F was once sign-extended into the
// bus's UTF-16, "FFC9").
TEST_F(VirtualDevicesCommandTest, ANameBeyondAsciiShowsAsTheSameBytes) {
    char name[32];
    // The length of -1 converts the terminator too, and a result of 0 means failure. The
    // comparison below uses these converted bytes, so it follows whatever the current code page
    // makes of the two accented letters.
    int n = WideCharToMultiByte(CP_ACP, 0, L"Manette \u00C9\u00E8", -1, name, sizeof name, nullptr,
                                nullptr);
    ASSERT_GT(n, 0);
    ASSERT_NE(plug(std::string("--name \"") + name + "\"").size(), 0u);
    int32_t axes, buttons, povs;
    char shown[kProductNameSize];
    ASSERT_EQ(lib.getJoyInfo(0, &axes, &buttons, &povs, shown), 0);
    EXPECT_EQ(nameOf(shown), name);
}

// plug waits for its own joystick in DirectInput's list: another one going
// at the same moment neither fails it nor leaves what it plugged.
TEST_F(VirtualDevicesCommandTest, PlugWhileAnotherJoystickGoes) {
    vjoy::Bus bus;
    ASSERT_TRUE(bus.open());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        vjoy::Controller other;
        other.product = "Leaving Stick";
        int leaving = bus.plug(other);
        ASSERT_GE(leaving, 0);
        ASSERT_TRUE(eventually([] { return vjoy::listedJoysticks() == 1; }, 10000));
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(
            startQuiet("voveved-virtual-devices.exe plug --name \"Arriving Stick\"", &process));
        // The moment the new one is on the bus, the other goes.
        EXPECT_TRUE(eventually([&] { return bus.count() == 2; }, 10000));
        EXPECT_TRUE(bus.unplug(leaving));
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(bus.count(), 1);
        ASSERT_TRUE(bus.unplugAll());
    }
}

// Every bad value is named and exits 2, and leaves the device as it was.
TEST_F(VirtualDevicesCommandTest, BadValuesExitWithTwoAndChangeNothing) {
    std::string id = plug(kDescribed);
    // Gives X a value away from both its centre and its ends, so a bad command that reset or moved
    // the axis would show in the final check.
    ASSERT_EQ(command("set " + id + " --axis X 100").code, 0);
    const std::string unplugged =
        "{\"t\":1, \"event\":\"unplugged\", \"kind\":\"joystick\", \"index\":0, "
        "\"name\":\"Stick\"}\n";
    // Pairs the arguments with a fragment the output must contain. Several cases sit just outside
    // a limit: 1024 against a maximum of 1023, button 12 of 12, and 0x1000, which is bit 12 and so
    // a thirteenth button. Others, such as "5x", start with a valid number and must still be
    // refused whole.
    const std::pair<std::string, const char*> cases[] = {
        {"set " + id + " --hat 0 sideways", "\"sideways\" is not a hat direction"},
        {"set " + id + " --hat 0 10", "\"10\" is not a hat direction"},
        {"set " + id + " --hat 3 up", "has 3 hats: no hat \"3\""},
        {"set " + id + " --axis Z 5", "has no axis \"Z\""},
        {"set " + id + " --axis X 1024", "from 0 to 1023, not \"1024\""},
        {"set " + id + " --axis X 5x", "not \"5x\""},
        {"set " + id + " --button 12 down", "has 12 buttons: no button \"12\""},
        {"set " + id + " --button 1 pressed", "not \"pressed\""},
        {"set " + id + " --buttons 0x1000", "12 buttons, not \"0x1000\""},
        {"set 16", "from 0 to 15, not \"16\""},
        {"set x1", "not \"x1\""},
        {"plug --hats 5", "0 to 4, not \"5\""},
        {"plug --buttons 33", "0 to 32, not \"33\""},
        {"plug --buttons +3", "not \"+3\""},
        {"plug --range 10 5", "MIN below MAX"},
        {"plug --range 0 70000", "-32768 to 65535"},
        {"plug --axes X,Q", "\"X,Q\" is not a list"},
        {"plug --axes none --buttons 0 --hats 0", "needs an axis, a hat or a button"},
        {"plug --interval 0", "from 1 to 1000, not \"0\""},
        {"plug --report on-change --interval 5", "--interval is for a steady device"},
        {"plug --report sometimes", "not \"sometimes\""},
        {"plug --name", "--name needs a value"},
        {"key down NoSuchKey", "\"NoSuchKey\" is neither a key name"},
        {"key down 105", "\"105\" is neither"},
        {"key tap A", "not \"tap\""},
        {"mouse move 1", "DX and DY"},
        {"mouse click 4", "from 0 to 3"},
        {"mouse wheel many", "mouse wheel needs a delta"},
        {"unplug 16", "not \"16\""},
        {"frobnicate", "unknown command \"frobnicate\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        CommandRun run = command(c.first);
        // Non-fatal, so one failing case does not hide those after it.
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.output.find(c.second), std::string::npos) << run.output;
    }
    ASSERT_EQ(lib.openDevice(0, 0), 0);
    ASSERT_EQ(command("set " + id + " --button 0 down").code,
              0);  // an on-change device reports on a change
    Joystick j;
    EXPECT_TRUE(eventually([&] { return read(&j) && j.buttons[0] == 1; }));
    // X was set to 100, and a step is about 64 units, so it should read near -32768 + 6400 =
    // -26368. The tolerance covers the exact step being slightly more than 64.
    EXPECT_NEAR(j.axes[0], -32768 + 100 * 64, 64);
    EXPECT_EQ(j.povs[0], -1);
    EXPECT_EQ(command("unplug " + id).code, 0);
    // The id is still well formed but nothing is plugged there, which exits 1, unlike the 2 given
    // for a malformed value.
    EXPECT_EQ(command("unplug " + id).code, 1);
}

// Keys sent from another process reach the library's keyboard reader, every
// one of voveved.h's keys, by name and by position.
TEST_F(VirtualDevicesCommandTest, EveryKeyByNameAndByPosition) {
    ASSERT_EQ(lib.openDevice(1, 0), 0);
    std::string names, positions;
    for (int p = 0; p < kKeyCount; ++p) {
        names += std::string(" ") + vovevedKeyName(p);
        positions += " " + std::to_string(p);
    }
    uint8_t keys[kKeyCount] = {};
    // Counts the keys that are down. A failed read gives -1, which matches neither count waited
    // for below, so polling goes on instead of taking it for "no keys".
    auto down = [&] {
        int n = 0;
        memset(keys, 0, sizeof keys);
        if (lib.getKeyboardState(0, keys) != 0) return -1;
        for (uint8_t k : keys) n += k;
        return n;
    };
    ASSERT_EQ(command("key down" + names).code, 0);
    EXPECT_TRUE(eventually([&] { return down() == kKeyCount; }));
    // The sum alone could reach the total with some keys at 0 and others above 1, so each key is
    // checked too.
    for (int p = 0; p < kKeyCount; ++p) EXPECT_EQ(keys[p], 1) << vovevedKeyName(p);
    // The keys pressed by name are released by position. If a name and its position meant
    // different keys, one would stay down and the count would not reach 0.
    ASSERT_EQ(command("key up" + positions).code, 0);
    EXPECT_TRUE(eventually([&] { return down() == 0; }));
    for (int p = 0; p < kKeyCount; ++p) EXPECT_EQ(keys[p], 0) << vovevedKeyName(p);
}

// Motion arrives as sent, large steps and the screen's edges included; the
// buttons and the wheel as sent.
TEST_F(VirtualDevicesCommandTest, MouseMotionButtonsAndWheelAsSent) {
    ASSERT_EQ(lib.openDevice(2, 0), 0);
    int32_t position[3];
    uint8_t buttons[4];
    ASSERT_EQ(lib.getMouseStateBothMode(0, 0, position, buttons), 0);  // drain
    int32_t x = 0, y = 0, wheel = 0;
    // One command's motion may be spread over several reads, so the deltas are added up: 200 and
    // then 50 make a move of 250. The buttons are not added; they hold the state from the latest
    // read.
    auto drain = [&] {
        if (lib.getMouseStateBothMode(0, 0, position, buttons) != 0) return false;
        x += position[0];
        y += position[1];
        wheel += position[2];
        return true;
    };
    // Long and short, along one axis and both, across the acceleration's
    // thresholds.
    const std::pair<int, int> moves[] = {{5, -3},    {250, -130}, {-7, 7},    {4000, 0},
                                         {0, -3000}, {300, 3},    {13, -900}, {-15, 9}};
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.first) + "," + std::to_string(m.second));
        x = y = 0;
        ASSERT_EQ(
            command("mouse move " + std::to_string(m.first) + " " + std::to_string(m.second)).code,
            0);
        // The result is ignored because the sums are judged below. After they first match, the
        // pause and one more read catch motion that arrives late, so an overshoot fails as well as
        // a shortfall.
        eventually([&] { return drain() && x == m.first && y == m.second; });
        Sleep(100);
        drain();
        EXPECT_EQ(x, m.first);
        EXPECT_EQ(y, m.second);
    }
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("button " + std::to_string(b));
        ASSERT_EQ(command("mouse down " + std::to_string(b)).code, 0);
        // The press must be seen before the release is sent, otherwise both could fall between two
        // reads and the press would be missed.
        EXPECT_TRUE(eventually([&] { return drain() && buttons[b] == 1; }));
        ASSERT_EQ(command("mouse up " + std::to_string(b)).code, 0);
        EXPECT_TRUE(eventually([&] { return drain() && buttons[b] == 0; }));
    }
    // The reads above have been adding to this total since the test began.
    wheel = 0;
    ASSERT_EQ(command("mouse wheel -240").code, 0);
    eventually([&] { return drain() && wheel == -240; });
    EXPECT_EQ(wheel, -240);
}

// A bad recording is named by its line and fault, exits 2 and plugs nothing.
TEST_F(VirtualDevicesCommandTest, ReplayOfABadFileNamesTheLineAndPlugsNothing) {
    const std::string description =
        "{\"event\":\"recording\", \"recordingVersion\":1, \"schemaVersion\":1, "
        "\"version\":\"1.1.0\", "
        "\"devices\":[{\"kind\":\"joystick\", \"index\":0, \"name\":\"Stick\", "
        "\"counts\":{\"axes\":2, \"buttons\":4, \"povs\":1}}, "
        "{\"kind\":\"keyboard\", \"index\":0, \"name\":\"Keys\", \"counts\":{\"keys\":101}}]}\n";
    const std::string axis =
        "{\"t\":0.500, \"event\":\"axis\", \"kind\":\"joystick\", \"index\":0, \"axis\":\"X\", "
        "\"value\":100}\n";
    const std::string unplugged =
        "{\"t\":1, \"event\":\"unplugged\", \"kind\":\"joystick\", \"index\":0, "
        "\"name\":\"Stick\"}\n";
    const std::pair<std::string, const char*> cases[] = {
        {"", ":1: the file is empty"},
        {"not json\n", ":1: not JSON"},
        {"{\"event\":\"start\"}\n", ":1: not a recording"},
        {"{\"event\":\"recording\", \"recordingVersion\":4, \"devices\":[]}\n",
         ":1: recordingVersion 4 is unknown (this replay reads 1 to 3)"},
        {description + axis +
             "{\"t\":0.400, \"event\":\"axis\", \"kind\":\"joystick\", \"index\":0, "
             "\"axis\":\"Y\", \"value\":1}\n",
         ":3: the time goes backwards: 0.400 after 0.500"},
        {description + "{\"t\":1, \"event\":\"axis\", \"kind\":\"joystick\", \"index\":1, "
                       "\"axis\":\"X\", \"value\":1}\n",
         ":2: a change of joystick #1, which the recording does not describe"},
        {description + "{\"t\":1, \"event\":\"axis\", \"kind\":\"joystick\", \"index\":0, "
                       "\"axis\":\"X\", \"value\":40000}\n",
         ":2: \"value\" needs a whole number from -32768 to 32767"},
        {description + "{\"t\":1, \"event\":\"buttonDown\", \"kind\":\"joystick\", \"index\":0, "
                       "\"button\":4}\n",
         ":2: joystick #0 has 4 buttons"},
        {description + "{\"t\":1, \"event\":\"pov\", \"kind\":\"joystick\", \"index\":0, "
                       "\"pov\":0, \"value\":360}\n",
         ":2: \"value\" needs a whole number from -1 to 359"},
        {description + "{\"t\":1, \"event\":\"keyDown\", \"kind\":\"keyboard\", \"index\":0, "
                       "\"key\":\"W\", \"position\":26}\n",
         ":2: position 26 is the key Q, not \"W\""},
        {description + unplugged +
             "{\"t\":2, \"event\":\"axis\", \"kind\":\"joystick\", \"index\":0, \"axis\":\"X\", "
             "\"value\":1}\n",
         ":3: a change of joystick #0, which is unplugged at this point"},
        {description + unplugged + unplugged,
         ":3: joystick #0 is unplugged, but none is plugged at this point"},
        {description + "{\"t\":1, \"event\":\"unplugged\", \"kind\":\"joystick\", \"index\":0, "
                       "\"name\":\"Pad\"}\n",
         ":2: joystick #0 is \"Stick\", not \"Pad\""},
        {description + "{\"t\":0.1, \"event\":\"plugged\", \"kind\":\"joystick\", \"index\":0, "
                       "\"name\":\"Stick\"}\n",
         ":2: joystick #0 is plugged, but one is plugged already"},
        {description + "{\"t\":0.1, \"event\":\"plugged\", \"kind\":\"joystick\", \"index\":1, "
                       "\"name\":\"Pad\"}\n",
         ":2: joystick #1 \"Pad\" is new and its line carries no \"counts\""},
        {description + "{\"t\":0.1, \"event\":\"plugged\", \"kind\":\"joystick\", \"index\":1, "
                       "\"name\":\"Pad\", "
                       "\"counts\":{\"axes\":2, \"buttons\":40, \"povs\":0}}\n",
         ":2: \"buttons\" needs a whole number from 0 to 32"},
        {description + "{\"t\":1, \"event\":\"jump\", \"kind\":\"joystick\", \"index\":0}\n",
         ":2: an unknown event \"jump\""},
        {description + axis + "{\"event\":\"end\"}\n" + axis, ":4: a line after the end line"},
        {description + axis + "{\"t\":0.6, \"event\":\"axis\"\n", ":3: not JSON"},
    };
    const char* path = "bad-recording.jsonl";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        FILE* file = fopen(path, "wb");
        ASSERT_NE(file, nullptr);
        fwrite(c.first.data(), 1, c.first.size(), file);
        fclose(file);
        CommandRun run = command(std::string("replay ") + path);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.output.find(std::string(path) + c.second), std::string::npos) << run.output;
        // The fault is the file's, not the command line's.
        EXPECT_EQ(run.output.find("--help"), std::string::npos) << run.output;
        CommandRun count = command("count");
        EXPECT_EQ(count.output.substr(0, 1), "0") << count.output;
    }
    EXPECT_EQ(command("replay nowhere.jsonl").code, 2);
    // Options checked on a file that replays.
    FILE* file = fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    const std::string good = description + axis;
    fwrite(good.data(), 1, good.size(), file);
    fclose(file);
    const std::pair<const char*, const char*> options[] = {
        {"--speed 0", "--speed needs a factor"},    {"--speed 1001", "--speed needs a factor"},
        {"--speed 0x10", "--speed needs a factor"}, {"--speed 1e400", "--speed needs a factor"},
        {"--speed", "--speed needs a value"},       {"--after", "--after needs a value"},
        {"--speed 2 --fast", "exclude each other"}, {"--after 3601", "--after needs seconds"},
        {"--after -1", "--after needs seconds"},    {"--after nan", "--after needs seconds"},
    };
    for (const auto& c : options) {
        SCOPED_TRACE(c.first);
        CommandRun run = command(std::string("replay ") + path + " " + c.first);
        EXPECT_EQ(run.code, 2) << run.output;
        EXPECT_NE(run.output.find(c.second), std::string::npos) << run.output;
        CommandRun count = command("count");
        EXPECT_EQ(count.output.substr(0, 1), "0") << count.output;
    }
    DeleteFileA(path);
}

// Two joysticks of one name, one unplugged and plugged back: each keeps its
// own changes, the one plugged back those of its index after it came back.
TEST_F(VirtualDevicesCommandTest, ATwinPluggedBackGetsItsOwnChanges) {
    const char* path = "twins-recording.jsonl";
    auto line = [](const std::string& t, int index, const std::string& rest) {
        return "{\"t\":" + t + ", \"kind\":\"joystick\", \"index\":" + std::to_string(index) +
               ", " + rest + "}\n";
    };
    auto axis = [&](const std::string& t, int index, int value) {
        return line(t, index,
                    "\"event\":\"axis\", \"axis\":\"X\", \"value\":" + std::to_string(value));
    };
    vjoy::Bus bus;
    ASSERT_TRUE(bus.open());
    for (int replugged : {1, 0}) {
        SCOPED_TRACE("twin #" + std::to_string(replugged) + " plugged back");
        int other = 1 - replugged;
        const std::string recording =
            "{\"event\":\"recording\", \"recordingVersion\":2, \"devices\":["
            "{\"kind\":\"joystick\", \"index\":0, \"name\":\"Twin\", \"counts\":{\"axes\":2, "
            "\"buttons\":2, \"povs\":0}}, "
            "{\"kind\":\"joystick\", \"index\":1, \"name\":\"Twin\", \"counts\":{\"axes\":2, "
            "\"buttons\":2, \"povs\":0}}]}\n" +
            axis("0", 0, 1000) + axis("0", 1, 2000) +
            line("0.2", replugged, "\"event\":\"unplugged\", \"name\":\"Twin\"") +
            line("0.4", replugged, "\"event\":\"plugged\", \"name\":\"Twin\"") +
            axis("0.5", replugged, 3000) +
            // Keeps the replay going while the bus is looked at.
            axis("120", other, 0);
        FILE* file = fopen(path, "wb");
        ASSERT_NE(file, nullptr);
        fwrite(recording.data(), 1, recording.size(), file);
        fclose(file);
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(
            startQuiet(std::string("voveved-virtual-devices.exe replay ") + path, &process));
        // The twins' X as the bus holds them, in order, each looked at afresh
        // (a Bus keeps to the plug it first saw at an id).
        std::vector<int> held;
        auto twins = [&] {
            held.clear();
            vjoy::Bus look;
            if (!look.open()) return false;
            for (int id = 0; id < 16; ++id) {
                vjoy::Controller described;
                vjoy::JoystickInput input;
                if (look.describe(id, &described, &input) && described.product == "Twin")
                    held.push_back(input.axes[0]);
            }
            std::sort(held.begin(), held.end());
            return held == std::vector<int>{other == 0 ? 1000 : 2000, 3000};
        };
        EXPECT_TRUE(eventually(twins, 30000)) << "after 30 s the bus holds twins at X " << [&] {
            std::string text;
            for (int x : held) text += std::to_string(x) + " ";
            return text;
        }();
        // Killed, the replay's joysticks go with its handle.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        EXPECT_TRUE(eventually([&] { return bus.count() == 0; }, 10000)) << bus.count();
    }
    DeleteFileA(path);
}

}  // namespace
