// The probe against the simulated DirectInput: its core runs in this process,
// which exports the host names itself, so the library it loads registers with
// it and reaches the devices set up here.
#include <gtest/gtest.h>
#include <windows.h>

// dinput.h picks its structures and interfaces by this macro, so it has to stand before that
// include. Defined later it would have no effect, and the header would fall back to its own
// default version.
#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "host_stand_in.h"
#include "device_notification.h"
#include "json_check.h"
#include "json_samples.h"
#include "live_output.h"
#include "probe_leftovers.h"
#include "command/arguments.h"
#include "command/probe.h"
#include "report/json_writer.h"
#include "fakes/sim/sim_control.h"
#include "recording/recording.h"
#include "voveved.h"

namespace {

// What one run in this process gave back. Output and error text are kept apart because several
// tests require one of the two to be exactly empty: a complaint goes to err in text form but to
// out once --json is given.
struct ProbeRun {
    // The value runProbe returned. The tests expect 0 when the calls worked, 1 when a counted call
    // or the output failed, and 2 for bad arguments, a missing device or a library that cannot be
    // used.
    int exit;
    std::string out, err;
};

// Runs the probe's core with string streams in place of a terminal. The arguments start at the
// first option, with no program name before them. The result is built by position, so the fields
// of ProbeRun must stay in the order exit, out, err.
ProbeRun probe(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int exit = runProbe(args, out, err);
    return {exit, out.str(), err.str()};
}

// Compares whole lines, leading blanks included, so a line at another indent or with more text
// behind it does not match. For example, "closeObject(0, 0) -> 0 kInputOk" is not found in a text
// that only has it indented by two spaces. Only the newline is stripped, so a stray carriage
// return also prevents a match.
bool hasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        if (l == line) return true;
    }
    return false;
}

// The search moves on by one character after a match, not by the length of the part, so
// overlapping matches count: "aa" is found twice in "aaa". The frame checks need this, because
// their parts begin and end with a newline that two neighbouring blocks can share.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A parse error is recorded with EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion can
// only stand in a function that returns void. The caller therefore goes on with whatever was
// parsed, and the message carries the parser's error and the full text.
Json parsed(const std::string& text) {
    Json json;
    std::string error;
    EXPECT_TRUE(parseJson(text, &json, &error)) << error << "\n" << text;
    return json;
}

// Flattens a JSON array so that one comparison covers its length, order and values. The type of
// the items is not looked at here: tests that care whether a field is a number check the type
// themselves.
std::vector<double> numbers(const Json& array) {
    std::vector<double> values;
    for (const Json& item : array.items) values.push_back(item.number);
    return values;
}

// Each test starts from an empty simulation and ends with the check that nothing stayed loaded,
// registered or referenced. Tests that loop over modes call simReset themselves for a fresh start,
// and since TearDown sees only the final state, some also check the references inside the loop.
class ProbeTest : public testing::Test {
protected:
    void SetUp() override { simReset(); }
    // GoogleTest calls TearDown even when a fatal assertion has left the test body early, so a run
    // that went wrong halfway is still checked for leftovers.
    void TearDown() override { expectNothingLeftByTheProbe(); }

    // Two joysticks, a keyboard and a mouse, each with a state to read.
    void addKnownDevices() {
        // The three numbers are axes, buttons and POVs, as the listing's "3 axes, 12 buttons, 1
        // POV" shows; for a keyboard the middle one is the key count. The order of adding decides
        // the indexes the tests use: Stick A becomes joystick 0 and Stick B joystick 1. The
        // returned id is what the other sim calls take.
        int stick = simAddDevice(SIM_JOYSTICK, "Stick A", nullptr, 3, 12, 1);
        DIJOYSTATE2 a = {};
        a.lX = 1000;
        a.lY = -2000;
        a.lZ = 32767;
        // POV directions are in hundredths of a degree: 9000 is shown as 90 deg in text and as 90
        // in JSON.
        a.rgdwPOV[0] = 9000;
        // A centred POV is 0xFFFFFFFF. Left at the zero of the initializer it would read as
        // pointing to 0 degrees, so each joystick state in these tests has to set its unused or
        // resting POVs explicitly.
        a.rgdwPOV[1] = a.rgdwPOV[2] = a.rgdwPOV[3] = 0xFFFFFFFF;
        // DirectInput marks a button or key as down by the high bit of its byte, hence 0x80 here
        // and in the key arrays below.
        a.rgbButtons[0] = a.rgbButtons[4] = 0x80;
        // A velocity value, which lies outside the eight axis values. It is there for the JSON
        // test, which finds the 7 as the first entry of "extended".
        a.lVX = 7;
        simSetState(stick, &a, sizeof a);
        DIJOYSTATE2 b = {};
        for (DWORD& pov : b.rgdwPOV) pov = 0xFFFFFFFF;
        simSetState(simAddDevice(SIM_JOYSTICK, "Stick B", nullptr, 6, 32, 4), &b, sizeof b);

        int keyboard = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
        BYTE keys[256] = {};
        keys[DIK_ESCAPE] = keys[DIK_LSHIFT] = 0x80;
        simSetStateAfterAcquire(keyboard, keys, sizeof keys);

        int mouse = simAddDevice(SIM_MOUSE, "Rodent", nullptr, 3, 5, 0);
        // Motion 5, -3, one wheel notch of 120, and the first button down. DIMOUSESTATE has room
        // for four buttons although the device is declared with five, which is why the listing
        // says that the first 4 are read.
        DIMOUSESTATE m = {5, -3, 120, {0x80, 0, 0, 0}};
        simSetStateAfterAcquire(mouse, &m, sizeof m);
    }
};

TEST_F(ProbeTest, ListsOpensReadsAndClosesEveryDevice) {
    addKnownDevices();
    ProbeRun run = probe({});
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    // Each entry is looked up as a whole line on its own, so the list proves presence and indent
    // but not order. What must happen in a certain order, the end of the teardown, is checked
    // separately below.
    const char* const expected[] = {
        "inputSystemSetup() -> 0 kInputOk",
        "  getJoyInfo(0) -> 0 kInputOk",
        "    #0 \"Stick A\": 3 axes, 12 buttons, 1 POV",
        "    openDevice(0, 0) -> 0 kInputOk",
        "    getJoystickState(0) -> 0 kInputOk",
        "      axes    X 1000 Y -2000 Z 32767 Rx 0 Ry 0 Rz 0 S0 0 S1 0",
        "      buttons down: 0 4",
        "      POV     90 deg",
        "    #1 \"Stick B\": 6 axes, 32 buttons, 4 POVs",
        "      buttons down: none",
        "      POVs    centred centred centred centred",
        // A simulated joystick's state never changes after the open: Stick B
        // reads as a HID joystick before its first report, Stick A's
        // position can only have come from one.
        "      unchanged 250 ms after opening: the device may not have reported yet",
        "  getJoyInfo(2) -> -1 kInputRefused (no more joysticks)",
        "    #0 \"Keys\": 101 keys (DirectInput's count; getKeyboardState has 105 positions)",
        "    getKeyboardState(0) -> 0 kInputOk",
        "      keys down: Escape LShift",
        "  getKeyInfo(1) -> -1 kInputRefused (no more keyboards)",
        "    #0 \"Rodent\": 3 axes, 5 buttons (getMouseStateBothMode reads the first 4)",
        "    openDevice(2, 0) -> 0 kInputOk",
        "    getMouseStateBothMode(0, 0) -> 0 kInputOk",
        "      motion 5, -3  wheel 120  buttons 1 0 0 0",
        "    getMouseStateBothMode(1, 0) -> 0 kInputOk",
        "  getMouseInfo(1) -> -1 kInputRefused (no more mice)",
        "getCursorPosition() -> 0 kInputOk",
        "closeObject(0, 0) -> 0 kInputOk",
        "closeObject(0, 1) -> 0 kInputOk",
        "closeObject(1, 0) -> 0 kInputOk",
        "closeObject(2, 0) -> 0 kInputOk",
        "closeAllDevice() -> 0 kInputOk",
        "result: every call worked",
    };
    for (const char* line : expected)
        EXPECT_TRUE(hasLine(run.out, line)) << line << "\n" << run.out;
    // hasLine cannot tell one such line from two, so the number is checked as well: Stick A's
    // position is not zero and must not get the remark.
    EXPECT_EQ(count(run.out, "unchanged 250 ms"), 1u) << "Stick B's alone\n" << run.out;
    // The line closeObject(0, 0) appears twice in this run, once for Stick A's own close and once
    // as the final release. Searching for the two lines joined by their newlines is what proves
    // that the release directly follows closeAllDevice.
    EXPECT_NE(run.out.find("\ncloseAllDevice() -> 0 kInputOk\ncloseObject(0, 0) -> 0 kInputOk\n"),
              std::string::npos)
        << "the unload recipe ends the teardown\n"
        << run.out;
    // Reading took up the motion: the cursor-mode read right after saw none.
    POINT cursor;
    // The cursor is the desktop's real one, not simulated, so the expected text can only be put
    // together at run time, and the check relies on the pointer resting between the probe's
    // reading and this one.
    ASSERT_TRUE(GetCursorPos(&cursor));
    std::string at = std::to_string(cursor.x) + ", " + std::to_string(cursor.y);
    // The indent tells two readings apart: six spaces for the mouse's cursor-mode read, two in the
    // next check for the separate getCursorPosition call.
    EXPECT_TRUE(hasLine(run.out, "      cursor " + at + "  wheel 0  buttons 1 0 0 0")) << run.out;
    EXPECT_TRUE(hasLine(run.out, "  cursor " + at)) << run.out;
}

// Uses the same devices as the text test, so the two forms can be compared value by value. This
// one also checks the exact order of the closing calls, which the list of lines in the text test
// does not.
TEST_F(ProbeTest, JsonCarriesTheSameListingAndReadings) {
    addKnownDevices();
    ProbeRun run = probe({"--json"});
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    Json json = parsed(run.out);
    saveJsonSample("listing.json", run.out);
    EXPECT_EQ(json["schemaVersion"].number, 1);
    EXPECT_EQ(json["version"].text, VOVEVED_VERSION_STRING);
    EXPECT_EQ(json["setup"]["statusName"].text, "kInputOk");
    EXPECT_TRUE(json["worked"].flag);
    // With every call working there is no first failure to name, and the field is null rather than
    // an object with status 0.
    EXPECT_EQ(json["firstFailure"].type, Json::kNull);
    EXPECT_EQ(json["hostCleanupAtExit"].type, Json::kNull);

    const Json& sticks = json["joysticks"]["devices"];
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(sticks.size(), 2u);
    EXPECT_EQ(sticks[0]["name"].text, "Stick A");
    EXPECT_EQ(sticks[0]["counts"]["axes"].number, 3);
    EXPECT_EQ(sticks[0]["counts"]["buttons"].number, 12);
    EXPECT_EQ(sticks[0]["counts"]["povs"].number, 1);
    const Json& state = sticks[0]["state"];
    EXPECT_EQ(state["status"].number, 0);
    // The array has eight places in the order X, Y, Z, Rx, Ry, Rz, S0, S1, however many axes the
    // device counts. Stick A has three, and the other five read 0.
    EXPECT_EQ(numbers(state["axes"]), (std::vector<double>{1000, -2000, 32767, 0, 0, 0, 0, 0}));
    // Directions are whole degrees here and centred becomes -1: 9000 turns into 90, and each
    // 0xFFFFFFFF into -1. There are four entries although Stick A counts one POV.
    EXPECT_EQ(numbers(state["povs"]), (std::vector<double>{90, -1, -1, -1}));
    // Like the axes, the buttons come as a fixed set, 32 entries, and not as the 12 the device
    // counts.
    EXPECT_EQ(state["buttons"].size(), 32u);
    EXPECT_EQ(state["buttons"][4].number, 1);
    EXPECT_EQ(state["extended"][0].number, 7);
    // The type is checked apart from the value, since the flag alone would not show that the field
    // was written as a boolean.
    EXPECT_EQ(state["reported"].type, Json::kBool);
    EXPECT_TRUE(state["reported"].flag);
    EXPECT_EQ(sticks[1]["name"].text, "Stick B");
    EXPECT_FALSE(sticks[1]["state"]["reported"].flag);
    // The end of a listing is the call that was refused. Two joysticks answered at 0 and 1, so the
    // refusal is at index 2.
    EXPECT_EQ(json["joysticks"]["end"]["call"].text, "getJoyInfo");
    EXPECT_EQ(json["joysticks"]["end"]["index"].number, 2);
    EXPECT_EQ(json["joysticks"]["end"]["statusName"].text, "kInputRefused");

    const Json& keys = json["keyboards"]["devices"][0];
    EXPECT_EQ(keys["counts"]["keys"].number, 101);
    const Json& down = keys["state"]["down"];
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0]["name"].text, "Escape");
    // The position is compared with the library's own constant and not with the DIK code the
    // simulation was given.
    EXPECT_EQ(down[0]["position"].number, kKeyEscape);
    EXPECT_EQ(down[1]["name"].text, "LShift");

    const Json& rodent = json["mice"]["devices"][0];
    EXPECT_EQ(rodent["relative"]["motion"]["x"].number, 5);
    EXPECT_EQ(rodent["relative"]["motion"]["y"].number, -3);
    EXPECT_EQ(rodent["relative"]["wheel"].number, 120);
    // The button is still down in the second read although the motion was used up by the first:
    // buttons are a state, motion is an amount since the last read.
    EXPECT_EQ(numbers(rodent["cursorMode"]["buttons"]), (std::vector<double>{1, 0, 0, 0}));
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(rodent["cursorMode"]["position"]["x"].number, cursor.x);
    EXPECT_EQ(json["cursor"]["position"]["y"].number, cursor.y);
    EXPECT_EQ(json["cursor"]["status"].number, 0);

    // Each device opened, closeAllDevice, then closeObject(0, 0) to release.
    const struct {
        const char* call;
        // 0 is a joystick, 1 a keyboard and 2 a mouse, the numbers openDevice and closeObject
        // take. The entry for closeAllDevice has -1 and a null kind because that call names no
        // device; the null kind is what the loop tests for.
        int type;
        const char* kind;
        int index;
    } closes[] = {{"closeObject", 0, "joystick", 0},   {"closeObject", 0, "joystick", 1},
                  {"closeObject", 1, "keyboard", 0},   {"closeObject", 2, "mouse", 0},
                  {"closeAllDevice", -1, nullptr, -1}, {"closeObject", 0, "joystick", 0}};
    const Json& close = json["close"];
    // Fatal, because the loop runs to close.size() and indexes closes with the same number: a
    // longer list in the output would read past the end of the table.
    ASSERT_EQ(close.size(), std::size(closes));
    for (size_t i = 0; i < close.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(close[i]["call"].text, closes[i].call);
        EXPECT_EQ(close[i]["status"].number, 0);
        if (closes[i].kind == nullptr) {
            // Beyond the call and its status nothing may be written here, so a type, kind or index
            // added to closeAllDevice would fail this count.
            EXPECT_EQ(close[i].size(), 3u) << "call, status, statusName";
            continue;
        }
        EXPECT_EQ(close[i]["type"].number, closes[i].type);
        EXPECT_EQ(close[i]["kind"].text, closes[i].kind);
        // Most of the expected indexes are 0, so the type is checked too: the value alone would
        // not show that a number was really written.
        EXPECT_EQ(close[i]["index"].type, Json::kNumber);
        EXPECT_EQ(close[i]["index"].number, closes[i].index);
    }
}

// An open succeeds even when an axis's range cannot be set, and the device
// then answers in its own range: the JSON carries that value as read, and
// the schema (probe_json_schema checks the sample) allows it.
TEST_F(ProbeTest, JsonCarriesAxesOutsideTheRangeTheOpenAskedFor) {
    int stick = simAddDevice(SIM_JOYSTICK, "Wide", nullptr, 2, 4, 1);
    DIJOYSTATE2 state = {};
    // 32767 is the far end of an axis elsewhere in these tests. Here X is at 65535 and Y at 32768,
    // one past that end, so a reading clamped or cut to the usual range would be noticed.
    state.lX = 65535;
    state.lY = 32768;
    for (DWORD& pov : state.rgdwPOV) pov = 0xFFFFFFFF;
    simSetState(stick, &state, sizeof state);
    // The third argument says which call on that device fails. The stick has two axes, so refusing
    // the first and the second SetProperty leaves neither axis with a range.
    simFailCall(SIM_SETPROPERTY, stick, 1, DIERR_UNSUPPORTED);
    simFailCall(SIM_SETPROPERTY, stick, 2, DIERR_UNSUPPORTED);
    ProbeRun run = probe({"--json"});
    ASSERT_EQ(run.exit, 0) << run.out;
    Json json = parsed(run.out);
    const Json& device = json["joysticks"]["devices"][0];
    // The refused ranges do not show in the open's status, which stays 0. That is why the run as a
    // whole exits with 0.
    EXPECT_EQ(device["open"]["status"].number, 0);
    EXPECT_EQ(numbers(device["state"]["axes"]),
              (std::vector<double>{65535, 32768, 0, 0, 0, 0, 0, 0}));
    LONG min = 0, max = 0;
    // Confirms that the setup did what the test depends on. Had a range been set for the first
    // axis, the values above would prove nothing about a device left in its own range.
    EXPECT_EQ(simAxisRange(stick, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(0), &min, &max), 0)
        << "no range was set";
    saveJsonSample("range-kept.json", run.out);
}

TEST_F(ProbeTest, NamesOfAnyBytesAreEscapedInTextAndJson) {
    // One byte of each awkward sort: a control byte, a quote, a backslash, a byte above 0x7F, and
    // 0x7F itself. A hex escape in C++ takes in as many hex digits as follow, so the letter after
    // \x01 must not be one: with A in place of Q the compiler would read \x01A.
    const std::string odd = "\x01Q\"B\\s\xE9\x7F";
    const std::string full(90, 'n');  // past the 80 bytes: no terminator in the name
    simAddDevice(SIM_KEYBOARD, odd.c_str(), nullptr, 0, 101, 0);
    simAddDevice(SIM_MOUSE, full.c_str(), nullptr, 2, 3, 0);

    ProbeRun text = probe({});
    ASSERT_EQ(text.exit, 0) << text.out;
    // The text form writes such bytes as \x and two hex digits and puts a backslash before a quote
    // or backslash. The source escapes that once more, so \\\" here is \" in the output.
    EXPECT_TRUE(hasLine(text.out,
                        "    #0 \"\\x01Q\\\"B\\\\s\\xE9\\x7F\": 101 keys (DirectInput's count; "
                        "getKeyboardState has 105 positions)"))
        << text.out;
    // Of the 90 characters 80 arrive, filling the name field to its last byte. The remark in
    // brackets is how the text form says that no terminator was found; the JSON form has
    // nameTerminated for it.
    EXPECT_TRUE(hasLine(text.out, "    #0 \"" + std::string(80, 'n') +
                                      "\" (all 80 bytes, no terminator): 2 axes, 3 buttons"))
        << text.out;

    ProbeRun json = probe({"--json"});
    ASSERT_EQ(json.exit, 0) << json.out;
    EXPECT_NE(json.out.find(R"("name": "\u0001Q\"B\\s\u00E9\u007F")"), std::string::npos)
        << json.out;
    Json doc = parsed(json.out);
    EXPECT_EQ(doc["keyboards"]["devices"][0]["name"].text, odd);
    EXPECT_TRUE(doc["keyboards"]["devices"][0]["nameTerminated"].flag);
    EXPECT_EQ(doc["mice"]["devices"][0]["name"].text, std::string(80, 'n'));
    EXPECT_EQ(doc["mice"]["devices"][0]["nameTerminated"].type, Json::kBool);
    EXPECT_FALSE(doc["mice"]["devices"][0]["nameTerminated"].flag);
}

// One way for a call to fail and how both output forms must report it. The line is the full text
// line; the part after its " -> " is also used as the expected ending of the result line and as
// the expected JSON status, so it has to be the complete status text.
struct FailureCase {
    const char* what;
    int method;
    int device;  // 0 joystick, 1 keyboard, 2 mouse; -1 the DirectInput object
    // Which calls of that method on that device fail, counted from 1. The keyboard case needs both
    // 1 and 2 for the loss to show. The pending case arms only 2, because the mouse's first
    // GetDeviceState belongs to the relative read and the second to the cursor-mode read.
    std::vector<int> nth;
    HRESULT result;
    const char* line;
    const char* firstCall;  // the call the result line names
};

TEST_F(ProbeTest, FailuresShowTheirCodeAndNameAndExitWithOne) {
    const FailureCase cases[] = {
        {"input lost on both reads",
         SIM_GETDEVICESTATE,
         1,
         {1, 2},
         DIERR_INPUTLOST,
         "    getKeyboardState(0) -> -2000000005 kInputLost",
         "getKeyboardState(0)"},
        {"joystick not acquired",
         SIM_GETDEVICESTATE,
         0,
         {1},
         DIERR_NOTACQUIRED,
         "    getJoystickState(0) -> -2000000006 kInputNotAcquired",
         "getJoystickState(0)"},
        {"joystick poll fails",
         SIM_POLL,
         0,
         {1},
         DIERR_NOTINITIALIZED,
         "    getJoystickState(0) -> -2000000004 kInputNotInitialized",
         "getJoystickState(0)"},
        {"cursor-mode read pending",
         SIM_GETDEVICESTATE,
         2,
         {2},
         E_PENDING,
         "    getMouseStateBothMode(1, 0) -> -2000000007 kInputPending",
         "getMouseStateBothMode(1, 0)"},
        {"open refused with a code of its own",
         SIM_ACQUIRE,
         2,
         {1},
         DIERR_OTHERAPPHASPRIO,
         "    openDevice(2, 0) -> -2147024891 0x80070005 E_ACCESSDENIED",
         "openDevice(2, 0)"},
        {"no DirectInput at the first setup",
         SIM_CREATE,
         -1,
         {1},
         DIERR_OLDDIRECTINPUTVERSION,
         "inputSystemSetup() -> -2147023746 0x8007047E DIERR_OLDDIRECTINPUTVERSION",
         "inputSystemSetup()"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        simReset();
        // Indexed by FailureCase::device, so the order joystick, keyboard, mouse must match the
        // numbers given there.
        int ids[3] = {simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 4, 1),
                      simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0),
                      simAddDevice(SIM_MOUSE, "Rodent", nullptr, 3, 5, 0)};
        // Called before each of the two runs: a failure armed for the text run is spent in it, and
        // the JSON run on the same devices needs its own.
        auto arm = [&] {
            for (int nth : c.nth) {
                simFailCall(c.method, c.device < 0 ? SIM_DIRECTINPUT : ids[c.device], nth,
                            c.result);
            }
        };
        arm();
        ProbeRun run = probe({});
        EXPECT_EQ(run.exit, 1) << run.out;
        EXPECT_TRUE(hasLine(run.out, c.line)) << run.out;
        // Cuts the status out of the expected line by stepping past the four characters of " -> ".
        // From "    openDevice(2, 0) -> -2147024891 0x80070005 E_ACCESSDENIED" it leaves
        // "-2147024891 0x80070005 E_ACCESSDENIED", which the result line must repeat after
        // "failed".
        std::string status = c.line + std::string(c.line).find(" -> ") + 4;
        EXPECT_TRUE(
            hasLine(run.out, "result: " + std::string(c.firstCall) + " failed -> " + status))
            << run.out;
        // The teardown is expected in every case, including the one where the setup itself failed.
        EXPECT_TRUE(hasLine(run.out, "closeAllDevice() -> 0 kInputOk")) << run.out;
        EXPECT_EQ(simLiveRefs(), 0);

        arm();
        ProbeRun json = probe({"--json"});
        EXPECT_EQ(json.exit, 1);
        Json doc = parsed(json.out);
        EXPECT_FALSE(doc["worked"].flag);
        EXPECT_EQ(doc["firstFailure"]["call"].text, c.firstCall);
        // stod stops at the first character that is no part of a number, so only the decimal code
        // is compared: "-2000000005 kInputLost" gives -2000000005.
        EXPECT_EQ(doc["firstFailure"]["status"].number, std::stod(status));
        if (c.device == 2 && c.method == SIM_ACQUIRE) saveJsonSample("failure.json", json.out);
    }
}

// With nothing enumerated, closeAllDevice has no index to close and leaves
// setup's DirectInput object and registration; the closeObject(0, 0) after it
// releases both in every mode, so nothing is left for the host's exit and
// nothing stays held when the probe unloads the library.
TEST_F(ProbeTest, NoDevicesEndEachListAtIndexZeroAndTheTeardownReleasesEverything) {
    ProbeRun run = probe({});
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_TRUE(hasLine(run.out, "  getJoyInfo(0) -> -1 kInputRefused (no more joysticks)"));
    EXPECT_TRUE(hasLine(run.out, "  getKeyInfo(0) -> -1 kInputRefused (no more keyboards)"));
    EXPECT_TRUE(hasLine(run.out, "  getMouseInfo(0) -> -1 kInputRefused (no more mice)"));
    // No device was opened, so none has a close of its own. The single closeObject is the final
    // release.
    EXPECT_EQ(count(run.out, "closeObject"), 1u);
    EXPECT_NE(run.out.find("\ncloseAllDevice() -> 0 kInputOk\ncloseObject(0, 0) -> 0 kInputOk\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(count(run.out, "host:"), 0u) << run.out;
    EXPECT_EQ(simLiveRefs(), 0);

    ProbeRun json = probe({"--json"});
    EXPECT_EQ(json.exit, 0);
    EXPECT_EQ(parsed(json.out)["hostCleanupAtExit"].type, Json::kNull);
    // The same two calls as in the text form: closeAllDevice and the closeObject(0, 0) after it.
    EXPECT_EQ(parsed(json.out)["close"].size(), 2u);
    saveJsonSample("no-devices.json", json.out);
    EXPECT_EQ(simLiveRefs(), 0);

    // Run after run in one process, as the live modes' teardown is the same.
    for (const char* mode : {"--watch", "--events"}) {
        SCOPED_TRACE(mode);
        ProbeRun live = probe({mode, "--seconds", "1"});
        EXPECT_EQ(live.exit, 0) << live.out;
        EXPECT_TRUE(hasLine(live.out, "closeObject(0, 0) -> 0 kInputOk")) << live.out;
        // Checked after each mode and not just in TearDown, so that something left behind is
        // pinned to the mode that left it.
        EXPECT_FALSE(hostStandInRegistered());
        EXPECT_EQ(simLiveRefs(), 0);
    }
}

// Finds a key's position from the library's own name table, so that a test need not know the
// number. An unknown name gives -1, which then appears in the expected text and makes the
// comparison fail.
int keyPosition(const char* name) {
    for (int i = 0; i < kKeyCount; ++i) {
        if (strcmp(vovevedKeyName(i), name) == 0) return i;
    }
    return -1;
}

// Through a pipe (as here) the view writes each frame as plain lines.
TEST_F(ProbeTest, WatchInAPipeWritesPlainFramesForTheGivenSeconds) {
    addKnownDevices();
    DWORD start = GetTickCount();
    ProbeRun run = probe({"--watch", "--seconds", "1"});
    // Tick counts are unsigned, so the difference is right even if the counter wraps around to
    // zero during the run.
    DWORD took = GetTickCount() - start;
    ASSERT_EQ(run.exit, 0) << run.out;
    // The lower limit is a little under the second asked for, as the tick count moves in steps of
    // several milliseconds. The upper one leaves room for opening and closing on a slow machine.
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 5000u);
    // Neither an escape sequence nor a carriage return may appear, since either would show that
    // the view tried to redraw in place.
    EXPECT_EQ(run.out.find_first_of("\x1b\r"), std::string::npos);
    // The heading appears once in each frame, so it counts the frames. The range allows for uneven
    // timing, and the checks below are multiples of the number actually found, so they do not
    // depend on it.
    size_t frames = count(run.out, "voveved-probe live  q quits");
    EXPECT_GE(frames, 20u);
    EXPECT_LE(frames, 40u);

    std::string keys = "\n  keys down: Escape(" + std::to_string(kKeyEscape) + ")  LShift(" +
                       std::to_string(keyPosition("LShift")) + ")\n";
    // Stick A has 3 axes, 12 buttons, 1 POV; Stick B 6 axes, 32 buttons, 4 POVs.
    const std::string fullRight = std::string(20, '-') + "|" + std::string(19, '-') + "#";
    // The number is how often the text must appear in one frame. Rx is shown once, for Stick B
    // with its six axes, since Stick A has three. S0 is not shown at all, as neither stick has a
    // seventh axis. A pressed button is in brackets: 0 and 4 of Stick A's twelve. Each cell is 4
    // characters after an indent of 2, so 19 cells take 78 columns and a 20th would need 82.
    const std::pair<std::string, size_t> perFrame[] = {
        {keys, 1},
        {"\n  Z  [" + fullRight + "]  32767\n", 1},
        {"\n  Rx ", 1},
        {"\n  S0 ", 0},
        {"\n  POV 0:90deg\n", 1},
        {"\n  POV 0:centred  1:centred  2:centred  3:centred\n", 1},
        {"\n  [ 0]  1   2   3 [ 4]  5   6   7   8   9  10  11 \n", 1},
        {" 18 \n   19  20  21 ", 1},  // a row holds 19 cells at 80 columns
    };
    for (const auto& [text, times] : perFrame) {
        EXPECT_EQ(count(run.out, text), times * frames) << text << "\n" << run.out.substr(0, 2000);
    }
    // Motion is taken up by the first read: the totals stay.
    EXPECT_NE(run.out.find("\n  motion +5,-3  wheel +120  buttons 1 0 0 0  total 5,-3  wheel "
                           "total 120\n"),
              std::string::npos);
    EXPECT_NE(run.out.rfind("\n  motion 0,0  wheel 0  buttons 1 0 0 0  total 5,-3  wheel "
                            "total 120\n"),
              std::string::npos);
    // Keeps only what follows the start of the last frame, so the closing calls and the result are
    // shown to come after the view and not among its frames.
    std::string after = run.out.substr(run.out.rfind("voveved-probe live"));
    EXPECT_TRUE(hasLine(after, "closeObject(0, 1) -> 0 kInputOk")) << after;
    EXPECT_TRUE(hasLine(after, "closeAllDevice() -> 0 kInputOk")) << after;
    EXPECT_TRUE(hasLine(after, "result: every call worked")) << after;
}

TEST_F(ProbeTest, OneDeviceIsWatchedAndClosedAlone) {
    addKnownDevices();
    ProbeRun run = probe({"--watch", "--device", "joystick:1", "--seconds", "1"});
    ASSERT_EQ(run.exit, 0) << run.out;
    // The newlines on both sides make this the heading of the block, which each frame writes once.
    // Stick B keeps its index 1 although it is the only device watched.
    EXPECT_GT(count(run.out, "\njoystick #1 \"Stick B\"\n"), 10u);
    EXPECT_EQ(count(run.out, "Stick A"), 0u);
    EXPECT_EQ(count(run.out, "keyboard #0"), 0u);
    EXPECT_EQ(count(run.out, "closeObject(0, 1)"), 1u);
    EXPECT_EQ(count(run.out, "closeObject"), 2u) << "Stick B, then closeObject(0, 0)";
    EXPECT_TRUE(hasLine(run.out, "closeObject(0, 1) -> 0 kInputOk"));

    for (bool json : {false, true}) {
        SCOPED_TRACE(json);
        // Only one mouse exists. The search for number 3 ends at the first refusal, so the message
        // names getMouseInfo(1) and not getMouseInfo(3).
        std::vector<std::string> args = {"--events", "--device", "mouse:3"};
        if (json) args.push_back("--json");
        ProbeRun missing = probe(args);
        EXPECT_EQ(missing.exit, 2);
        // The same message is expected in both forms, but on different streams: stderr for text,
        // and the JSON document on stdout with --json.
        const std::string message = "no mouse #3 (getMouseInfo(1) -> -1 kInputRefused)";
        EXPECT_NE((json ? missing.out : missing.err).find(message), std::string::npos)
            << missing.out << missing.err;
        if (json) {
            // The first newline is also the last character, so the error takes a single line, as
            // the other lines of the event stream do.
            EXPECT_EQ(missing.out.find('\n'), missing.out.size() - 1) << "one line";
            EXPECT_EQ(parsed(missing.out)["error"]["exitCode"].number, 2);
            saveJsonSample("events-error.jsonl", missing.out);
        }
        EXPECT_EQ(simLiveRefs(), 0);
    }
}

// Waits until the probe has read the device twice more, a read being a poll
// and a state or a failed poll: one whole read began after whatever the
// caller changed.
void waitForReads(int device) {
    // Polls and state reads are counted together because a failing poll ends the read before any
    // state is fetched. Counting states alone, the wait would not end while polls fail.
    auto calls = [device] {
        return simCallCount(SIM_POLL, device) + simCallCount(SIM_GETDEVICESTATE, device);
    };
    int before = calls();
    // A complete read is two calls, so four are enough for one that began after the change. If the
    // count was 10 in the middle of a read, call 11 ends that read, 12 and 13 are a whole new one,
    // and 14 starts the next. The wait gives up after a time, which is recorded as a failure of
    // the test.
    EXPECT_TRUE(eventually([&] { return calls() >= before + 4; }))
        << "device " << device << " no longer read";
}

// Waits until the probe has set the library up afresh n times.
void waitForRenewals(int n) {
    // Each setup creates a DirectInput object; the probe keeps two more, its
    // checks' and its session's.
    EXPECT_TRUE(eventually([&] { return simCallCount(SIM_CREATE, SIM_DIRECTINPUT) - 3 >= n; }))
        << "no new setup " << n;
}

// Compares whole entries, so an event line with anything more or less in it is not found.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ProbeTest, EventsNameEachChangeAsTextAndAsJsonLines) {
    for (bool json : {false, true}) {
        SCOPED_TRACE(json);
        simReset();
        int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
        int keyboard = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
        int mouse = simAddDevice(SIM_MOUSE, "Rodent", nullptr, 3, 5, 0);
        DIJOYSTATE2 resting = {};
        for (DWORD& pov : resting.rgdwPOV) pov = 0xFFFFFFFF;
        simSetState(stick, &resting, sizeof resting);
        // Changes made while the probe reads, from another thread.
        std::thread changes([&] {
            // The pause lets the probe open the devices and take a first reading at rest, so that
            // what follows is a change. The second pause keeps the new state long enough to be
            // read: set and taken back between two reads, it would not show at all. Both fit well
            // inside the two seconds of the run.
            Sleep(400);
            DIJOYSTATE2 moved = resting;
            moved.lX = 5000;
            moved.rgbButtons[3] = 0x80;
            moved.rgdwPOV[0] = 18000;
            simSetState(stick, &moved, sizeof moved);
            BYTE keys[256] = {};
            keys[DIK_Q] = 0x80;
            simSetState(keyboard, keys, sizeof keys);
            // Motion 4, -2, the wheel one notch back, and the second button down, which the events
            // call button 1 as they count from 0.
            DIMOUSESTATE m = {4, -2, -120, {0, 0x80, 0, 0}};
            simSetState(mouse, &m, sizeof m);
            Sleep(400);
            simSetState(stick, &resting, sizeof resting);
            keys[DIK_Q] = 0;
            simSetState(keyboard, keys, sizeof keys);
            // Zero motion is no event, so taking the mouse back to rest must give only the
            // buttonUp.
            DIMOUSESTATE still = {};
            simSetState(mouse, &still, sizeof still);
        });
        std::vector<std::string> args = {"--events", "--seconds", "2"};
        if (json) args.push_back("--json");
        ProbeRun run = probe(args);
        // Joined before the fatal check below: that check can leave the function, and destroying a
        // thread that is still joinable ends the whole process. The thread also uses local
        // variables by reference, so it must finish before they go. The same holds wherever a test
        // here changes devices from a thread.
        changes.join();
        ASSERT_EQ(run.exit, 0) << run.out;
        const std::string q = std::to_string(kKeyQ);
        if (!json) {
            std::vector<std::string> events = eventLines(run.out);
            const char* const expected[] = {
                "joystick #0 axis X value 5000", "joystick #0 buttonDown button 3",
                "joystick #0 pov 0 value 180",   "joystick #0 axis X value 0",
                "joystick #0 buttonUp button 3", "joystick #0 pov 0 value -1",
                "mouse #0 motion dx 4 dy -2",    "mouse #0 wheel delta -120",
                "mouse #0 buttonDown button 1",  "mouse #0 buttonUp button 1",
            };
            for (const char* line : expected)
                EXPECT_TRUE(contains(events, line)) << line << "\n" << run.out;
            EXPECT_TRUE(contains(events, "keyboard #0 keyDown key Q position " + q)) << run.out;
            EXPECT_TRUE(contains(events, "keyboard #0 keyUp key Q position " + q)) << run.out;
            EXPECT_EQ(std::count(events.begin(), events.end(), "mouse #0 motion dx 4 dy -2"), 1)
                << "motion is reported once, as the read takes it up";
            EXPECT_TRUE(hasLine(run.out, "result: every call worked")) << run.out;
            continue;
        }
        saveJsonSample("events.jsonl", run.out);
        std::istringstream lines(run.out);
        std::vector<Json> docs;
        for (std::string line; std::getline(lines, line);) docs.push_back(parsed(line));
        // A start line, an end line and at least one change between them. The checks on front()
        // and back() need the list not to be empty.
        ASSERT_GE(docs.size(), 3u) << run.out;
        EXPECT_EQ(docs.front()["event"].text, "start");
        EXPECT_EQ(docs.front()["schemaVersion"].number, 1);
        EXPECT_EQ(docs.front()["devices"].size(), 3u);
        EXPECT_EQ(docs.back()["event"].text, "end");
        EXPECT_TRUE(docs.back()["worked"].flag);
        bool keyDown = false;
        double lastTime = 0;
        for (const Json& doc : docs) {
            if (doc["event"].text == "keyDown") {
                // The change is made 400 ms into the run, so a time under 0.1 would mean that t
                // does not count from the start in seconds.
                keyDown = doc["key"].text == "Q" && doc["position"].number == kKeyQ &&
                          doc["kind"].text == "keyboard" && doc["t"].number >= 0.1;
            }
            if (doc["t"].type == Json::kNumber) {
                // Times may repeat, as several changes can come from one reading, but they must
                // not go back.
                EXPECT_GE(doc["t"].number, lastTime);
                lastTime = doc["t"].number;
            }
        }
        EXPECT_TRUE(keyDown) << run.out;
    }
}

// Reads that fail for a while and recover are two events; what was held
// before stays held, so nothing else is written again.
TEST_F(ProbeTest, EventsAfterFailedReadsRepeatNothingThatStayed) {
    for (bool json : {false, true}) {
        SCOPED_TRACE(json);
        simReset();
        int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
        DIJOYSTATE2 held = {};
        held.lX = 5000;
        held.rgbButtons[3] = 0x80;
        held.rgdwPOV[0] = 9000;
        held.rgdwPOV[1] = held.rgdwPOV[2] = held.rgdwPOV[3] = 0xFFFFFFFF;
        // The stream starts from the first reading that differs from the one
        // after the open, as a HID joystick's first report does.
        DIJOYSTATE2 before = {};
        for (DWORD& pov : before.rgdwPOV) pov = 0xFFFFFFFF;
        simSetState(stick, &before, sizeof before);
        std::thread failing([&] {
            // The first wait makes sure that the reading after the open saw the resting state.
            // Setting the held state sooner could make it the starting point, and its axis, button
            // and POV would not be written as changes.
            waitForReads(stick);
            simSetState(stick, &held, sizeof held);
            waitForReads(stick);
            // Unlike simFailCall, which picks out single calls, this result stays until it is set
            // again, so the joystick fails read after read until DI_OK is restored. Its state is
            // left alone meanwhile, so after the recovery there is nothing new to report but the
            // readOk.
            simSetPollResult(stick, DIERR_INPUTLOST);
            waitForReads(stick);
            simSetPollResult(stick, DI_OK);
        });
        // Seconds enough for the steps on a busy machine.
        std::vector<std::string> args = {"--events", "--seconds", "3"};
        if (json) args.push_back("--json");
        ProbeRun run = probe(args);
        failing.join();
        ASSERT_EQ(run.exit, 0) << "reads do not count\n" << run.out;
        if (!json) {
            // The whole list is compared, so order counts and nothing may be added. However many
            // reads failed, there is one readFailed line, and the held button and axis are not
            // repeated after readOk.
            const std::vector<std::string> expected = {
                "joystick #0 axis X value 5000",
                "joystick #0 buttonDown button 3",
                "joystick #0 pov 0 value 90",
                "joystick #0 readFailed call getJoystickState(0) status -2000000005 kInputLost",
                "joystick #0 readOk call getJoystickState(0) status 0 kInputOk",
            };
            EXPECT_EQ(eventLines(run.out), expected) << run.out;
            EXPECT_TRUE(hasLine(run.out, "result: every call worked")) << run.out;
            continue;
        }
        saveJsonSample("events-failing.jsonl", run.out);
        std::istringstream lines(run.out);
        std::vector<Json> changes;
        for (std::string line; std::getline(lines, line);) {
            Json doc = parsed(line);
            const std::string& event = doc["event"].text;
            // Keeps the changes only. A gap line depends on how busy the machine is and would make
            // the count below unsteady; start and end frame the stream.
            if (doc["t"].type == Json::kNumber && event != "gap" && event != "start" &&
                event != "end")
                changes.push_back(doc);
        }
        const struct {
            // Each kind of event keeps its number in a field of its own, so the field's name
            // stands beside the expected value and is used to look it up.
            const char* event;
            const char* field;
            double value;
        } expected[] = {{"axis", "value", 5000},
                        {"buttonDown", "button", 3},
                        {"pov", "value", 90},
                        {"readFailed", "status", kInputLost},
                        {"readOk", "status", kInputOk}};
        ASSERT_EQ(changes.size(), std::size(expected)) << run.out;
        for (size_t i = 0; i < changes.size(); ++i) {
            SCOPED_TRACE(expected[i].event);
            EXPECT_EQ(changes[i]["event"].text, expected[i].event);
            EXPECT_EQ(changes[i][expected[i].field].number, expected[i].value);
        }
        // Entries 3 and 4 are readFailed and readOk, where the order checked above has put them.
        // Both must name the call they are about.
        EXPECT_EQ(changes[3]["call"].text, "getJoystickState(0)");
        EXPECT_EQ(changes[3]["statusName"].text, "kInputLost");
        EXPECT_EQ(changes[4]["call"].text, "getJoystickState(0)");
        EXPECT_EQ(changes[4]["statusName"].text, "kInputOk");
    }
}

// The live modes count setting up, listing, opening and closing; their reads,
// failing all along here, do not.
TEST_F(ProbeTest, LiveModesExitWithOneForAFailedOpenAndNameIt) {
    const std::vector<std::string> modes[] = {
        {"--watch", "--seconds", "1"},
        {"--events", "--seconds", "1"},
        {"--events", "--seconds", "1", "--json"},
    };
    for (const std::vector<std::string>& args : modes) {
        SCOPED_TRACE(args[0] + " " + args.back());
        simReset();
        int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
        // The joystick opens but none of its polls works. Its failures must not be the ones that
        // are named at the end: that is the keyboard's refused Acquire, set up below.
        simSetPollResult(stick, DIERR_INPUTLOST);
        int keyboard = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
        simFailCall(SIM_ACQUIRE, keyboard, 1, DIERR_OTHERAPPHASPRIO);
        ProbeRun run = probe(args);
        EXPECT_EQ(run.exit, 1) << run.out;
        // The last argument tells the forms apart, so --json has to stay last in its row of the
        // table.
        if (args.back() != "--json") {
            EXPECT_TRUE(hasLine(run.out,
                                "result: openDevice(1, 0) failed -> -2147024891 "
                                "0x80070005 E_ACCESSDENIED"))
                << run.out;
            continue;
        }
        // Takes the last line of the stream. Searching back from size - 2 skips the newline that
        // ends the text, and adding 1 starts after the newline found. With a single line nothing
        // is found, and npos + 1 wraps to 0, the start of the text.
        Json end = parsed(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1));
        EXPECT_EQ(end["event"].text, "end");
        EXPECT_FALSE(end["worked"].flag);
        EXPECT_EQ(end["firstFailure"]["call"].text, "openDevice(1, 0)");
        EXPECT_EQ(end["firstFailure"]["status"].number, -2147024891);
    }
}

// A recording is a line describing each device watched, then the event
// stream's JSON lines, in a file; the terminal gets where it went. With
// --watch the live view records the same lines from its own readings.
TEST_F(ProbeTest, RecordWritesTheDevicesThenTheEventStreamToTheFile) {
    int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 3, 12, 1);
    simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
    simAddDevice(SIM_MOUSE, "Rodent", nullptr, 3, 5, 0);
    DIJOYSTATE2 resting = {};
    for (DWORD& pov : resting.rgdwPOV) pov = 0xFFFFFFFF;
    // The index is the loop's watch flag, so [0] is the plain recording and [1] the one made with
    // the view.
    std::vector<std::string> recorded[2];  // without --watch, with it
    for (bool watch : {false, true}) {
        SCOPED_TRACE(watch ? "--watch --record" : "--record");
        simSetState(stick, &resting, sizeof resting);
        std::thread changes([&] {
            Sleep(300);
            DIJOYSTATE2 moved = resting;
            // Rz is the sixth axis value, and button 11 is the last of the stick's twelve, counted
            // from 0. Both must reach the recording.
            moved.lRz = -1234;
            moved.rgbButtons[11] = 0x80;
            simSetState(stick, &moved, sizeof moved);
        });
        const char* path = "probe-recording.jsonl";
        // A recording made before, written over: the new one starts the
        // file afresh.
        std::ofstream(path, std::ios::binary) << "{\"event\":\"end\", \"worked\":true}\n";
        // The file was just written above, so without --force the probe would refuse to start.
        std::vector<std::string> args = {"--record", path, "--force", "--seconds", "1"};
        if (watch) args.push_back("--watch");
        ProbeRun run = probe(args);
        changes.join();
        ASSERT_EQ(run.exit, 0) << run.out << run.err;
        EXPECT_TRUE(hasLine(run.out, std::string("voveved-probe: recording 3 devices to ") + path +
                                         " (ends after 1 s, or at Ctrl+C)"))
            << run.out;
        EXPECT_TRUE(hasLine(run.out, std::string("voveved-probe: recorded to ") + path)) << run.out;

        // Opened as binary because text mode on Windows turns "\r\n" into "\n" while reading, and
        // the check for carriage returns below would then find nothing to complain of.
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function named text instead of a string.
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find('\r'), std::string::npos);
        std::istringstream lines(text);
        std::vector<Json> docs;
        for (std::string line; std::getline(lines, line);) docs.push_back(parsed(line));
        // The description, the start, the two changes and the end make five lines. More are
        // possible, as a slow machine adds gaps.
        ASSERT_GE(docs.size(), 5u) << text;
        EXPECT_EQ(text.rfind("{\"event\":\"recording\"", 0), 0u) << text;
        // The old file held an end line of its own. Finding exactly one shows that the new
        // recording replaced the file and was not appended to it.
        EXPECT_EQ(count(text, "\"event\":\"end\""), 1u) << text;
        const Json& description = docs[0];
        EXPECT_EQ(description["event"].text, "recording");
        EXPECT_EQ(description["recordingVersion"].number, rec::kRecordingVersion);
        // The start and end lines carry their moments, the end the last.
        EXPECT_EQ(docs[1]["event"].text, "start");
        EXPECT_EQ(docs[1]["t"].number, 0);
        EXPECT_EQ(docs.back()["event"].text, "end");
        // The run was asked to last one second, so the end cannot carry an earlier time.
        EXPECT_GE(docs.back()["t"].number, 1.0);
        for (const Json& doc : docs) {
            if (doc["t"].type == Json::kNumber) {
                EXPECT_LE(doc["t"].number, docs.back()["t"].number);
            }
        }
        EXPECT_EQ(description["schemaVersion"].number, 1);
        ASSERT_EQ(description["devices"].size(), 3u);
        const Json& joystick = description["devices"][0];
        EXPECT_EQ(joystick["kind"].text, "joystick");
        EXPECT_EQ(joystick["name"].text, "Stick");
        EXPECT_EQ(joystick["counts"]["axes"].number, 3);
        EXPECT_EQ(joystick["counts"]["buttons"].number, 12);
        EXPECT_EQ(joystick["counts"]["povs"].number, 1);
        EXPECT_EQ(description["devices"][1]["counts"]["keys"].number, 101);
        EXPECT_EQ(description["devices"][2]["counts"]["buttons"].number, 5);
        EXPECT_EQ(docs[1]["event"].text, "start");
        EXPECT_EQ(docs.back()["event"].text, "end");
        bool rz = false, button = false;
        for (const Json& doc : docs) {
            rz = rz || (doc["event"].text == "axis" && doc["axis"].text == "Rz" &&
                        doc["value"].number == -1234);
            button = button || (doc["event"].text == "buttonDown" && doc["button"].number == 11);
        }
        EXPECT_TRUE(rz && button) << text;
        if (watch) {
            EXPECT_TRUE(hasLine(run.out, "result: every call worked"))
                << run.out;  // the view's own end
        }
        saveJsonSample(watch ? "recording-watch.jsonl" : "recording.jsonl", text);
        // Each line but for its time; a gap in the reads is the machine's.
        std::istringstream again(text);
        for (std::string line; std::getline(again, line);) {
            if (line.find("\"event\":\"gap\"") != std::string::npos) continue;
            // A line that begins with its time is cut after the first comma and space and given
            // its brace back: {"t":0.312, "event":"axis"} becomes {"event":"axis"}. Lines that
            // begin otherwise, like the description, are kept whole.
            size_t time = line.rfind("{\"t\":", 0) == 0 ? line.find(", ") : std::string::npos;
            recorded[watch].push_back(time == std::string::npos ? line
                                                                : "{" + line.substr(time + 2));
        }
    }
    // Times and gaps aside, the two recordings must match line for line and in the same order,
    // whichever way they were made.
    EXPECT_EQ(recorded[1], recorded[0]);
}

// A recording is the file a user sends: one already there is kept unless
// --force says to write over it, and nothing is opened before that is known.
TEST_F(ProbeTest, RecordKeepsAnExistingFileUnlessForced) {
    simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
    const char* path = "probe-existing.jsonl";
    {
        // The braces around this close the stream before the probe runs, so the text is on disk by
        // then.
        std::ofstream existing(path, std::ios::binary | std::ios::trunc);
        existing << "kept\n";
    }
    // Opens the file anew at each call, so the checks before and after the forced run each see
    // what is there at that moment.
    auto contents = [&] {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    };
    ProbeRun refused = probe({"--record", path, "--seconds", "1"});
    EXPECT_EQ(refused.exit, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              std::string("voveved-probe: ") + path + " exists: --force writes over it\n");
    EXPECT_EQ(contents(), "kept\n");
    // No DirectInput object was created by anyone, which shows that the refusal came before the
    // library's setup.
    EXPECT_EQ(simCallCount(SIM_CREATE, SIM_ANY), 0) << "a device was opened";

    ProbeRun forced = probe({"--record", path, "--force", "--seconds", "1"});
    EXPECT_EQ(forced.exit, 0) << forced.err;
    EXPECT_EQ(contents().rfind("{\"event\":\"recording\"", 0), 0u) << contents();
    DeleteFileA(path);
}

// Reads held up (here the reading thread suspended, as a busy machine does)
// are said in the stream where they resume: a gap line with its length, so
// that a reader knows where changes may have merged. A change made during
// the gap shows after it.
TEST_F(ProbeTest, AStallInTheReadsIsWrittenAsAGap) {
    int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 3, 12, 1);
    for (bool json : {false, true}) {
        SCOPED_TRACE(json);
        DIJOYSTATE2 state = {};
        for (DWORD& pov : state.rgdwPOV) pov = 0xFFFFFFFF;
        simSetState(stick, &state, sizeof state);
        HANDLE reader;
        // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Passed on as
        // it is, the stalling thread would suspend itself, so it has to be duplicated into a real
        // handle to this thread, the one the probe will read on. The handle is closed once the
        // stalling thread has been joined.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                    &reader, 0, FALSE, DUPLICATE_SAME_ACCESS));
        std::thread stall([&] {
            Sleep(500);
            SuspendThread(reader);
            DIJOYSTATE2 moved = state;
            // Set while the reader stands still, so the probe can only find it in its first read
            // after the gap.
            moved.lX = 7000;
            simSetState(stick, &moved, sizeof moved);
            Sleep(400);
            ResumeThread(reader);
        });
        std::vector<std::string> args = {"--events", "--device", "joystick:0", "--seconds", "2"};
        if (json) args.push_back("--json");
        ProbeRun run = probe(args);
        stall.join();
        CloseHandle(reader);
        ASSERT_EQ(run.exit, 0) << run.out << run.err;
        std::istringstream lines(run.out);
        double gap = 0;
        bool movedAfterGap = false;
        for (std::string line; std::getline(lines, line);) {
            if (json && line.find("\"event\":\"gap\"") != std::string::npos) {
                Json doc = parsed(line);
                // The time, the event's name and the length, and nothing more.
                EXPECT_EQ(doc.size(), 3u) << line;
                // The time is the moment the reads resumed, counted from the start of the stream,
                // so it cannot be smaller than the length of the gap itself.
                EXPECT_GE(doc["t"].number, doc["seconds"].number) << line;
                gap = std::max(gap, doc["seconds"].number);
            } else if (!json && line.find(" gap seconds ") != std::string::npos) {
                // In text the length is the last word of the line, so it is taken from behind the
                // last blank. The largest gap is kept, because a busy machine may add short ones.
                gap = std::max(gap, atof(line.substr(line.rfind(' ') + 1).c_str()));
            } else if (line.find("7000") != std::string::npos) {
                // The gap seen so far decides: if the line with 7000 came before the gap line, the
                // length would still be too small and the flag would stay false.
                movedAfterGap = gap >= 0.35;
            }
        }
        // The thread was held for 400 ms. The lower limit allows for a length measured slightly
        // short, the upper one for a machine that is slow to resume.
        EXPECT_GE(gap, 0.35) << run.out;
        EXPECT_LT(gap, 1.5) << run.out;
        EXPECT_TRUE(movedAfterGap) << run.out;
        if (json) saveJsonSample("events-gap.jsonl", run.out);
    }
}

// Where an argument stands decides what it is: a value is never taken for an
// option, so the form of a complaint (JSON or not, one line or a document)
// follows only the options themselves.
TEST(ProbeArguments, AreReadWhereTheyStand) {
    const struct {
        std::vector<std::string> args;
        // A part of the message is enough, so the rows can be short. An empty string stands for an
        // accepted command line.
        const char* error;  // empty: accepted
        bool json;
        // After an error, events is kept and watch or record falls back to list: "--watch
        // --seconds 0" gives list, while a repeated --seconds after --events gives events. Only
        // --events changes the form of the complaint, wherever it stands.
        ProbeMode mode;  // also after an error: it decides the complaint's form
        // An option given twice keeps its first value: "--seconds 1 --seconds 2" is an error that
        // leaves 1, just as a second --dll leaves a.dll. A value that was refused leaves 0.
        int seconds;
        std::string dll;
    } cases[] = {
        {{"--dll", "--json"}, "", false, ProbeMode::list, 0, "--json"},
        {{"--dll", "--events"}, "", false, ProbeMode::list, 0, "--events"},
        {{"--watch", "--seconds", "--json"},
         "--seconds needs a whole number of seconds from 1 to 999999999, not \"--json\"",
         false,
         ProbeMode::list,
         0,
         ""},
        {{"--seconds", "--json", "--events"},
         "--seconds needs a whole number",
         false,
         ProbeMode::events,
         0,
         ""},
        {{"--events", "--json", "--seconds", "+3"}, "not \"+3\"", true, ProbeMode::events, 0, ""},
        {{"--watch", "--seconds", " 3"}, "not \" 3\"", false, ProbeMode::list, 0, ""},
        {{"--watch", "--seconds", "3 "}, "not \"3 \"", false, ProbeMode::list, 0, ""},
        {{"--watch", "--seconds", "-3"}, "not \"-3\"", false, ProbeMode::list, 0, ""},
        {{"--watch", "--seconds", "0"}, "from 1 to 999999999", false, ProbeMode::list, 0, ""},
        {{"--watch", "--seconds", "99999999999"},
         "from 1 to 999999999, not \"99999999999\"",
         false,
         ProbeMode::list,
         0,
         ""},
        {{"--watch", "--seconds", "999999999"}, "", false, ProbeMode::watch, 999999999, ""},
        {{"--watch", "--seconds", "007"}, "", false, ProbeMode::watch, 7, ""},
        {{"--watch", "--device", "joystick:0", "--device", "mouse:0"},
         "--device given twice",
         false,
         ProbeMode::list,
         0,
         ""},
        {{"--events", "--seconds", "1", "--seconds", "2"},
         "--seconds given twice",
         false,
         ProbeMode::events,
         1,
         ""},
        {{"--dll", "a.dll", "--dll", "b.dll"},
         "--dll given twice",
         false,
         ProbeMode::list,
         0,
         "a.dll"},
        {{"--record", "--json"}, "", false, ProbeMode::record, 0, ""},
        {{"--record", "a.jsonl", "--record", "b.jsonl"},
         "--record given twice",
         false,
         ProbeMode::list,
         0,
         ""},
        {{"--events", "--device", "keyboard:1", "--json", "--dll", "x.dll", "--seconds", "4"},
         "",
         true,
         ProbeMode::events,
         4,
         "x.dll"},
    };
    for (const auto& c : cases) {
        std::string joined;
        // The brackets show where each argument begins and ends, which matters for values such as
        // " 3" and "3 ", refused because only digits are taken.
        for (const std::string& arg : c.args) joined += "[" + arg + "]";
        SCOPED_TRACE(joined);
        ProbeOptions options;
        std::string error;
        bool ok = parseArguments(c.args, &options, &error);
        // Success and an empty expected message must go together, so a row fails both when a bad
        // line is accepted and when a good one is refused.
        EXPECT_EQ(ok, *c.error == '\0') << error;
        if (*c.error != '\0') {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        EXPECT_EQ(options.json, c.json);
        EXPECT_EQ(options.mode, c.mode);
        EXPECT_EQ(options.seconds, c.seconds);
        EXPECT_EQ(options.dll, c.dll);
    }

    // Through the probe: a complaint about a value is plain text on stderr
    // unless --json stands as an option.
    ProbeRun run = probe({"--seconds", "--json", "--events"});
    EXPECT_EQ(run.exit, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("not \"--json\""), std::string::npos) << run.err;
}

TEST_F(ProbeTest, UsageAndLibraryProblemsExitWithTwo) {
    // The arguments and a part of the complaint they must give. It is used for both tables, the
    // plain one and the JSON one further down.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"list"}, "unknown option \"list\""},
        {{"--dll"}, "--dll needs a value"},
        {{"--watch", "--seconds"}, "--seconds needs a value"},
        {{"--watch", "--seconds", "0"},
         "--seconds needs a whole number of seconds from 1 to 999999999"},
        {{"--watch", "--seconds", "2x"},
         "--seconds needs a whole number of seconds from 1 to 999999999"},
        {{"--seconds", "1"}, "--seconds goes with --watch, --events or --record"},
        {{"--device", "mouse:0"}, "--device goes with --watch, --events or --record"},
        {{"--record"}, "--record needs a value"},
        // An empty name would stand for none: a listing in place of the
        // recording, or the library beside the probe in place of the one named.
        {{"--record", ""}, "--record needs a value"},
        {{"--record", "", "--record", "r.jsonl"}, "--record needs a value"},
        {{"--dll", ""}, "--dll needs a value"},
        {{"--record", "r.jsonl", "--events"}, "--record writes its own file"},
        {{"--events", "--force"}, "--force goes with --record"},
        {{"--record", "no-such-folder\\r.jsonl"},
         "cannot write the recording to no-such-folder\\r.jsonl"},
        {{"--watch", "--device", "mouse"}, "--device needs joystick, keyboard or mouse"},
        {{"--watch", "--device", "pad:0"}, "--device needs joystick, keyboard or mouse"},
        {{"--watch", "--device", "mouse:-1"}, "--device needs joystick, keyboard or mouse"},
        {{"--watch", "--events"}, "--watch and --events exclude each other"},
        {{"--dll", "nowhere\\voveved.dll"}, "cannot load "},
        {{"--dll", "host_a.dll"}, "host_a.dll does not export inputSystemSetup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ProbeRun run = probe(c.args);
        EXPECT_EQ(run.exit, 2);
        EXPECT_EQ(run.out, "");
        // The complaint has to begin with the program's name, not just contain it.
        EXPECT_EQ(run.err.rfind("voveved-probe: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // host_a.dll could be loaded but lacks the functions, so the probe must have let go of it
    // again before it returned.
    EXPECT_EQ(GetModuleHandleA("host_a.dll"), nullptr);

    // A file that is not a DLL: the system's text names it, with no insert
    // left unfilled.
    {
        HANDLE file =
            CreateFileA("not-a-dll.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written;
        WriteFile(file, "text, not a DLL\n", 16, &written, nullptr);
        // The file was opened without sharing, so it has to be closed before the probe tries to
        // load it. Otherwise the error would be about access and not about the contents.
        CloseHandle(file);
        ProbeRun run = probe({"--dll", "not-a-dll.txt"});
        EXPECT_EQ(run.exit, 2);
        EXPECT_NE(run.err.find("cannot load "), std::string::npos) << run.err;
        // The system's message for such a file has a placeholder for its name. A percent sign in
        // the output would mean that it was printed without being filled in.
        EXPECT_EQ(run.err.find('%'), std::string::npos) << run.err;
        EXPECT_EQ(count(run.err, "not-a-dll.txt"), 2u) << "the path, and the system's text of it\n"
                                                       << run.err;
        DeleteFileA("not-a-dll.txt");
    }

    // With --json the complaint is the document on stdout; with --events too,
    // it is one line, as the stream's lines are.
    const Case jsonCases[] = {
        {{"--json", "--bogus"}, "unknown option \"--bogus\""},
        {{"--json", "--watch"}, "--json and --watch exclude each other"},
        {{"--json", "--dll", "host_a.dll"}, "host_a.dll does not export inputSystemSetup"},
        {{"--json", "--bogus", "--events"}, "unknown option \"--bogus\""},
        {{"--events", "--json", "--seconds", "0"}, "--seconds needs a whole number"},
        {{"--events", "--json", "--dll", "host_a.dll"}, "host_a.dll does not export"},
    };
    for (const Case& c : jsonCases) {
        SCOPED_TRACE(c.message);
        ProbeRun run = probe(c.args);
        EXPECT_EQ(run.exit, 2);
        EXPECT_EQ(run.err, "");
        bool stream = std::count(c.args.begin(), c.args.end(), "--events") != 0;
        // The two sides must agree: with --events the first newline is the last character, and
        // without it the document has more lines. The option counts even when it stands after the
        // one complained of, as in "--json --bogus --events".
        EXPECT_EQ(run.out.find('\n') == run.out.size() - 1, stream) << run.out;
        Json doc = parsed(run.out);
        EXPECT_EQ(doc["schemaVersion"].number, 1);
        EXPECT_NE(doc["error"]["message"].text.find(c.message), std::string::npos) << run.out;
        EXPECT_EQ(doc["error"]["exitCode"].number, 2);
    }
    saveJsonSample("error.json", probe({"--json", "--bogus"}).out);

    // A relative --dll is taken from the current folder, not from beside the probe.
    char folder[MAX_PATH];
    // Kept for two uses: to go back afterwards, and to build the full path that the probe should
    // report for the library.
    GetCurrentDirectoryA(MAX_PATH, folder);
    CreateDirectoryA("relative-dll", nullptr);
    // FALSE lets the copy replace one that an earlier run of the tests left in the folder.
    ASSERT_TRUE(CopyFileA("voveved.dll", "relative-dll\\voveved.dll", FALSE));
    ASSERT_TRUE(SetCurrentDirectoryA("relative-dll"));
    ProbeRun relative = probe({"--dll", "voveved.dll", "--json"});
    // Put back before anything is checked. The current folder belongs to the whole process, and
    // the tests after this one open their files and libraries by relative names.
    SetCurrentDirectoryA(folder);
    EXPECT_EQ(relative.exit, 0) << relative.out;
    EXPECT_EQ(parsed(relative.out)["library"].text,
              std::string(folder) + "\\relative-dll\\voveved.dll");

    ProbeRun version = probe({"--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out, "voveved-probe " VOVEVED_VERSION_STRING "\n");

    // Asking for help wins over --json: the output is the plain usage text with exit code 0 and
    // not a document.
    ProbeRun help = probe({"--json", "--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.out.rfind("Usage: voveved-probe", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

// A joystick at rest except for its X axis. The POVs are set to centred, as zero would be a
// direction and would show up as POV events in the tests that compare the whole stream.
DIJOYSTATE2 stickAt(LONG x) {
    DIJOYSTATE2 state = {};
    state.lX = x;
    for (DWORD& pov : state.rgdwPOV) pov = 0xFFFFFFFF;
    return state;
}

// Sets the state of the whole keyboard, so any other key is released by the same call: pressing W
// leaves only W down.
void press(int keyboard, BYTE key, bool down) {
    BYTE keys[256] = {};
    keys[key] = down ? 0x80 : 0;
    simSetState(keyboard, keys, sizeof keys);
}

// A joystick unplugged and plugged back and a second one plugged while a
// keyboard is watched throughout: each comes and goes once, the keyboard's
// keys are written once each, and nothing that stayed is written again.
TEST_F(ProbeTest, EventsFollowJoysticksThatComeAndGo) {
    for (bool json : {false, true}) {
        SCOPED_TRACE(json);
        simReset();
        int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
        // Each joystick's position comes as its first report would, a moment
        // after it was opened.
        DIJOYSTATE2 rest = stickAt(0), at = stickAt(5000), moved = stickAt(-7000);
        simSetState(stick, &rest, sizeof rest);
        int keyboard = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
        // Each step waits until the probe has taken up the one before.
        std::thread plugging([&] {
            // Waiting before the first change makes the reading after the open see the resting
            // position, so that 5000 is written as a change.
            waitForReads(stick);
            simSetState(stick, &at, sizeof at);
            waitForReads(stick);
            press(keyboard, DIK_Q, true);
            waitForReads(keyboard);
            press(keyboard, DIK_Q, false);
            waitForReads(keyboard);
            // Unplugged: the open device's reads fail and it no longer enumerates.
            simSetPollResult(stick, DIERR_INPUTLOST);
            // The order of these steps gives the order of the events. The reads fail first, and
            // the probe is given time to notice, which makes the readFailed line; only then does
            // the notification arrive and lead to the unplugged line.
            simRemoveDevice(stick);
            waitForReads(stick);
            notifyDeviceChange(DBT_DEVICEREMOVECOMPLETE);
            // The number counts all new setups since the simulation was reset, not those since the
            // last wait, so the three waits ask for 1, 2 and 3.
            waitForRenewals(1);
            // A joystick plugged back is a new device with a new id in the simulation. The probe
            // nevertheless shows it as joystick #0, since it is the first and only one listed.
            int back = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
            // Set before the arrival is announced, so the first reading after the probe opens it
            // is this one. The move to -7000 then counts as its first report.
            simSetState(back, &rest, sizeof rest);
            notifyDeviceChange(DBT_DEVICEARRIVAL);
            waitForRenewals(2);
            waitForReads(back);
            simSetState(back, &moved, sizeof moved);
            waitForReads(back);
            int second = simAddDevice(SIM_JOYSTICK, "Other Stick", nullptr, 3, 4, 0);
            simSetState(second, &rest, sizeof rest);
            notifyDeviceChange(DBT_DEVICEARRIVAL);
            waitForRenewals(3);
            waitForReads(second);
            // The last step proves that the keyboard is still being read after three renewals of
            // the library.
            press(keyboard, DIK_W, true);
        });
        // Seconds enough for the steps on a busy machine.
        std::vector<std::string> args = {"--events", "--seconds", "8"};
        if (json) args.push_back("--json");
        ProbeRun run = probe(args);
        plugging.join();
        ASSERT_EQ(run.exit, 0) << run.out;
        if (!json) {
            const std::vector<std::string> expected = {
                "joystick #0 axis X value 5000",
                "keyboard #0 keyDown key Q position " + std::to_string(kKeyQ),
                "keyboard #0 keyUp key Q position " + std::to_string(kKeyQ),
                "joystick #0 readFailed call getJoystickState(0) status -2000000005 kInputLost",
                "joystick #0 unplugged name \"Stick\"",
                "joystick #0 plugged name \"Stick\" open 0 kInputOk",
                "joystick #0 axis X value -7000",
                "joystick #1 plugged name \"Other Stick\" open 0 kInputOk",
                "keyboard #0 keyDown key W position " + std::to_string(kKeyW),
            };
            // Compared as a whole: a Q written twice, or an axis value repeated after a renewal,
            // would fail here even though each expected line is present.
            EXPECT_EQ(eventLines(run.out), expected) << run.out;
            EXPECT_TRUE(hasLine(run.out, "closeObject(0, 1) -> 0 kInputOk")) << run.out;
            EXPECT_TRUE(hasLine(run.out, "result: every call worked")) << run.out;
            continue;
        }
        saveJsonSample("events-replug.jsonl", run.out);
        std::istringstream lines(run.out);
        std::vector<Json> replugs;
        for (std::string line; std::getline(lines, line);) {
            Json doc = parsed(line);
            if (doc["event"].text == "plugged" || doc["event"].text == "unplugged")
                replugs.push_back(doc);
        }
        ASSERT_EQ(replugs.size(), 3u) << run.out;
        EXPECT_EQ(replugs[0]["event"].text, "unplugged");
        EXPECT_EQ(replugs[0]["name"].text, "Stick");
        // Nothing is opened when a device goes, so there is no result to carry. The plugged events
        // have one.
        EXPECT_EQ(replugs[0]["open"].type, Json::kNull);
        EXPECT_EQ(replugs[1]["event"].text, "plugged");
        EXPECT_EQ(replugs[1]["open"]["statusName"].text, "kInputOk");
        EXPECT_EQ(replugs[2]["name"].text, "Other Stick");
        EXPECT_EQ(replugs[2]["index"].number, 1);
        EXPECT_EQ(replugs[2]["kind"].text, "joystick");
        // What a replay needs to plug one like it: no header described it.
        EXPECT_EQ(replugs[2]["counts"]["axes"].number, 3);
        EXPECT_EQ(replugs[2]["counts"]["buttons"].number, 4);
        EXPECT_EQ(replugs[2]["counts"]["povs"].number, 0);
        // The counts are written for the returning joystick too, not just for the one seen for the
        // first time.
        EXPECT_EQ(replugs[1]["counts"]["buttons"].number, 8);
    }
}

// A notification with nothing changed for DirectInput (another kind of HID
// device, say) leaves the open devices alone: no new setup, no new Acquire
// that would forget held keys.
TEST_F(ProbeTest, ANotificationThatChangesNothingDisturbsNoDevice) {
    int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
    DIJOYSTATE2 rest = stickAt(0);
    simSetState(stick, &rest, sizeof rest);
    int keyboard = simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
    std::thread notifying([&] {
        notifyDeviceChange(DBT_DEVICEARRIVAL);
        Sleep(300);
        notifyDeviceChange(DBT_DEVICEREMOVECOMPLETE);
    });
    ProbeRun run = probe({"--events", "--seconds", "3"});
    notifying.join();
    ASSERT_EQ(run.exit, 0) << run.out;
    EXPECT_EQ(eventLines(run.out), std::vector<std::string>{}) << run.out;
    // The one Acquire is that of the open. A second would mean that the device was opened or
    // acquired again because of the notifications.
    EXPECT_EQ(simCallCount(SIM_ACQUIRE, keyboard), 1);
    EXPECT_EQ(simCallCount(SIM_ACQUIRE, stick), 1);
}

// The view shows a lost device as unplugged until it is back, then reads it
// again; a device plugged later gets its own block.
TEST_F(ProbeTest, WatchShowsAnUnpluggedDeviceUntilItIsBack) {
    int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
    DIJOYSTATE2 at = stickAt(1234);
    simSetState(stick, &at, sizeof at);
    simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
    std::thread plugging([&] {
        // The pauses leave time for several frames in each state: before the unplug, while
        // unplugged and after the return, all within the three seconds of the run.
        Sleep(500);
        simSetPollResult(stick, DIERR_INPUTLOST);
        simRemoveDevice(stick);
        notifyDeviceChange(DBT_DEVICEREMOVECOMPLETE);
        Sleep(700);
        int back = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
        DIJOYSTATE2 moved = stickAt(-4321);
        simSetState(back, &moved, sizeof moved);
        simAddDevice(SIM_MOUSE, "Rodent", nullptr, 3, 5, 0);
        notifyDeviceChange(DBT_DEVICEARRIVAL);
    });
    ProbeRun run = probe({"--watch", "--seconds", "3"});
    plugging.join();
    ASSERT_EQ(run.exit, 0) << run.out;
    const std::string unplugged =
        "joystick #0 \"Stick\"\n  unplugged: shown again when it is back\n";
    size_t firstGone = run.out.find(unplugged), lastGone = run.out.rfind(unplugged);
    ASSERT_NE(firstGone, std::string::npos) << run.out.substr(0, 3000);
    // The first axis row comes before the first unplugged block, so the joystick was shown with
    // its reading before it went.
    EXPECT_LT(run.out.find("  X  "), firstGone);
    // Searched from the last unplugged block on, so the new position was shown after the return
    // and the block did not come back.
    EXPECT_NE(run.out.find(" -4321\n", lastGone), std::string::npos);
    EXPECT_NE(run.out.find("mouse #0 \"Rodent\"", lastGone), std::string::npos);
    // The first mouse block of the whole output is also the first one after the last unplugged
    // block: the mouse did not appear before it was plugged.
    EXPECT_EQ(run.out.find("mouse #0 \"Rodent\""), run.out.find("mouse #0 \"Rodent\"", lastGone));
    // Every frame has the keyboard; a failed read may show until the probe
    // has heard of the unplug (its notifications come on a thread of their
    // own, so on a busy machine a frame can come first), none after.
    EXPECT_EQ(run.out.find("getJoystickState(0) ->", firstGone), std::string::npos)
        << run.out.substr(0, 3000);
    // As many keyboard blocks as headings: the new setups did not drop the keyboard from any
    // frame.
    EXPECT_EQ(count(run.out, "keyboard #0 \"Keys\""), count(run.out, "voveved-probe live"));
    EXPECT_TRUE(hasLine(run.out, "closeObject(2, 0) -> 0 kInputOk"))
        << run.out.substr(run.out.size() - 500);
}

// An unplugged device is not read, and what it read last does not count as
// a failing read: once the new setup has shown it unplugged, DirectInput is
// not enumerated again (each enumeration can cost tens of milliseconds).
TEST_F(ProbeTest, AnUnpluggedDeviceCostsNoMoreEnumerations) {
    for (const char* mode : {"--watch", "--events"}) {
        SCOPED_TRACE(mode);
        simReset();
        int stick = simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 8, 1);
        DIJOYSTATE2 rest = stickAt(0);
        simSetState(stick, &rest, sizeof rest);
        simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
        std::thread unplugging([&] {
            Sleep(300);
            simSetPollResult(stick, DIERR_INPUTLOST);
            simRemoveDevice(stick);
            notifyDeviceChange(DBT_DEVICEREMOVECOMPLETE);
        });
        // The unplug comes within the first moments, and the rest of the four seconds is there to
        // show that nothing more is enumerated. The expected sum is three listings of three kinds,
        // 9, and the two of joysticks, 11 in all.
        ProbeRun run = probe({mode, "--seconds", "4"});
        unplugging.join();
        ASSERT_EQ(run.exit, 0) << run.out.substr(0, 2000);
        EXPECT_NE(run.out.find("unplugged"), std::string::npos);
        // The library's first setup, the probe's first listing of what is
        // attached and the new setup, three kinds each, and the two listings
        // of joysticks that agree the stick is gone: the failing read made
        // the notification's own check needless.
        EXPECT_EQ(simCallCount(SIM_ENUMDEVICES, SIM_ANY), 11);
    }
}

// A stream that takes so many bytes and then fails, as a pipe whose reader
// went away.
class FailingBuffer : public std::streambuf {
public:
    // The room is the number of bytes taken before the failure. With 0 even the first byte would
    // fail.
    explicit FailingBuffer(size_t room) : room_(room) {}
    size_t written = 0;

protected:
    // The buffer is given no memory of its own, so the standard stream code hands over each
    // character through this call, and the failure comes at an exact byte. Returning end of file
    // makes the stream set its bad bit, which stays set, so later writes do not get here.
    int overflow(int c) override {
        if (written >= room_) return traits_type::eof();
        ++written;
        return c;
    }

private:
    size_t room_;
};

// Once writing fails the live modes stop at once, close everything and exit
// with 1, saying so on stderr.
TEST_F(ProbeTest, LiveModesStopWhenTheOutputFails) {
    // None of the modes is given --seconds, so it is the failed output that has to end the run.
    const std::vector<std::string> modes[] = {
        {"--watch"},
        {"--events"},
        {"--events", "--json"},
    };
    for (const std::vector<std::string>& args : modes) {
        SCOPED_TRACE(args.back());
        simReset();
        int mouse = simAddDevice(SIM_MOUSE, "Rodent", nullptr, 3, 5, 0);
        simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0);
        std::thread moving([&] {
            // Something for the event stream to write.
            for (int i = 0; i < 20; ++i) {
                // New motion every 50 ms, twenty times, so the event modes have lines to write for
                // about a second and reach the limit of the buffer. The watch mode writes its
                // frames anyway.
                DIMOUSESTATE m = {1, 0, 0, {}};
                simSetState(mouse, &m, sizeof m);
                Sleep(50);
            }
        });
        // Enough for the output to begin, so the failure comes in the middle of writing and not
        // with the first byte.
        FailingBuffer buffer(100);
        std::ostream out(&buffer);
        std::ostringstream err;
        DWORD start = GetTickCount();
        int exit = runProbe(args, out, err);
        // Taken before the join, as the thread keeps moving the mouse for about a second and would
        // otherwise be counted as the probe's own time.
        DWORD took = GetTickCount() - start;
        moving.join();
        EXPECT_EQ(exit, 1);
        EXPECT_LT(took, 2000u);
        EXPECT_NE(err.str().find("writing the output failed"), std::string::npos) << err.str();
        EXPECT_EQ(simLiveRefs(), 0);
    }
}

TEST(JsonWriterTest, CompactPointsAreWrittenAsTheRestOfTheLine) {
    std::ostringstream compact, indented;
    for (auto* out : {&compact, &indented}) {
        // The second argument chooses the compact form, true for the first stream only. The same
        // calls then go to both writers, so the results differ in layout alone.
        JsonWriter json(*out, out == &compact);
        json.beginObject();
        json.field("a", int64_t{1});
        json.point("p", 1, -2);
        json.endObject();
    }
    // Compact means no blank after a colon but one after a comma, with a single newline at the end
    // of the document. In the indented form a point also stays on one line, with a blank after
    // each colon.
    EXPECT_EQ(compact.str(), "{\"a\":1, \"p\":{\"x\":1, \"y\":-2}}\n");
    EXPECT_NE(indented.str().find("\"p\": {\"x\": 1, \"y\": -2}"), std::string::npos)
        << indented.str();
}

}  // namespace
