// The probe against the simulated DirectInput: its core runs in this process,
// which exports the host names itself, so the library it loads registers with
// it and reaches the devices set up here.
#include <gtest/gtest.h>
#include <windows.h>

#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include <algorithm>
#include <sstream>

#include "host_exports.h"
#include "json_check.h"
#include "probe.h"
#include "sim/sim_control.h"

namespace {

struct ProbeRun {
    int exit;
    std::string out, err;
};

ProbeRun probe(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int exit = runProbe(args, out, err);
    return {exit, out.str(), err.str()};
}

bool hasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        if (l == line) return true;
    }
    return false;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

Json parsed(const std::string& text) {
    Json json;
    std::string error;
    EXPECT_TRUE(parseJson(text, &json, &error)) << error << "\n" << text;
    return json;
}

std::vector<double> numbers(const Json& array) {
    std::vector<double> values;
    for (const Json& item : array.items) values.push_back(item.number);
    return values;
}

class ProbeTest : public testing::Test {
protected:
    void SetUp() override { simReset(); }
    void TearDown() override {
        EXPECT_EQ(GetModuleHandleA("voveved.dll"), nullptr) << "the probe left the library loaded";
        EXPECT_FALSE(hostCleanupRegistered());
        if (everythingReleased) {
            EXPECT_EQ(simLiveRefs(), 0) << "references left held in the simulation";
        }
        for (int i = 0; i < simViolationCount(); ++i) {
            ADD_FAILURE() << "simulation: " << simViolation(i);
        }
    }

    // Two joysticks, a keyboard and a mouse, each with a state to read.
    void addKnownDevices() {
        int stick = simAddDevice(SIM_JOYSTICK, "Stick A", nullptr, 3, 12, 1);
        DIJOYSTATE2 a = {};
        a.lX = 1000;
        a.lY = -2000;
        a.lZ = 32767;
        a.rgdwPOV[0] = 9000;
        a.rgdwPOV[1] = a.rgdwPOV[2] = a.rgdwPOV[3] = 0xFFFFFFFF;
        a.rgbButtons[0] = a.rgbButtons[4] = 0x80;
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
        DIMOUSESTATE m = {5, -3, 120, {0x80, 0, 0, 0}};
        simSetStateAfterAcquire(mouse, &m, sizeof m);
    }

    bool everythingReleased = true;
};

TEST_F(ProbeTest, ListsOpensReadsAndClosesEveryDevice) {
    addKnownDevices();
    ProbeRun run = probe({});
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const char* const expected[] = {
        "inputSystemSetup() -> 0 kInputOk",
        "  getJoyInfo(0) -> 0 kInputOk",
        "    #0 \"Stick A\": 3 axes, 12 buttons, 1 POVs",
        "    openDevice(0, 0) -> 0 kInputOk",
        "    getJoystickState(0) -> 0 kInputOk",
        "      axes    X 1000 Y -2000 Z 32767 Rx 0 Ry 0 Rz 0 S0 0 S1 0",
        "      buttons down: 0 4",
        "      POVs    90 deg centred centred centred",
        "    #1 \"Stick B\": 6 axes, 32 buttons, 4 POVs",
        "      buttons down: none",
        "      POVs    centred centred centred centred",
        "  getJoyInfo(2) -> -1 kInputRefused (no more joysticks)",
        "    #0 \"Keys\": 101 keys",
        "    getKeyboardState(0) -> 0 kInputOk",
        "      keys down: Escape LShift",
        "  getKeyInfo(1) -> -1 kInputRefused (no more keyboards)",
        "    #0 \"Rodent\": 3 axes, 5 buttons",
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
    // Reading took up the motion: the cursor-mode read right after saw none.
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    std::string at = std::to_string(cursor.x) + ", " + std::to_string(cursor.y);
    EXPECT_TRUE(hasLine(run.out, "      cursor " + at + "  wheel 0  buttons 1 0 0 0")) << run.out;
    EXPECT_TRUE(hasLine(run.out, "  cursor " + at)) << run.out;
}

TEST_F(ProbeTest, JsonCarriesTheSameListingAndReadings) {
    addKnownDevices();
    ProbeRun run = probe({"--json"});
    ASSERT_EQ(run.exit, 0) << run.out << run.err;
    Json json = parsed(run.out);
    EXPECT_EQ(json["setup"]["statusName"].text, "kInputOk");
    EXPECT_TRUE(json["worked"].flag);
    EXPECT_EQ(json["hostCleanupAtExit"].type, Json::kNull);

    const Json& sticks = json["joysticks"]["devices"];
    ASSERT_EQ(sticks.size(), 2u);
    EXPECT_EQ(sticks[0]["name"].text, "Stick A");
    EXPECT_EQ(sticks[0]["axes"].number, 3);
    EXPECT_EQ(sticks[0]["buttons"].number, 12);
    EXPECT_EQ(sticks[0]["povs"].number, 1);
    const Json& state = sticks[0]["state"];
    EXPECT_EQ(state["status"].number, 0);
    EXPECT_EQ(numbers(state["axes"]), (std::vector<double>{1000, -2000, 32767, 0, 0, 0, 0, 0}));
    EXPECT_EQ(numbers(state["povs"]), (std::vector<double>{90, -1, -1, -1}));
    EXPECT_EQ(state["buttons"].size(), 32u);
    EXPECT_EQ(state["buttons"][4].number, 1);
    EXPECT_EQ(state["extended"][0].number, 7);
    EXPECT_EQ(sticks[1]["name"].text, "Stick B");
    EXPECT_EQ(json["joysticks"]["end"]["index"].number, 2);
    EXPECT_EQ(json["joysticks"]["end"]["statusName"].text, "kInputRefused");

    const Json& keys = json["keyboards"]["devices"][0];
    EXPECT_EQ(keys["keys"].number, 101);
    ASSERT_EQ(keys["state"]["down"].size(), 2u);
    EXPECT_EQ(keys["state"]["down"][0].text, "Escape");
    EXPECT_EQ(keys["state"]["down"][1].text, "LShift");

    const Json& rodent = json["mice"]["devices"][0];
    EXPECT_EQ(numbers(rodent["relative"]["motion"]), (std::vector<double>{5, -3}));
    EXPECT_EQ(rodent["relative"]["wheel"].number, 120);
    EXPECT_EQ(numbers(rodent["cursorMode"]["buttons"]), (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(rodent["cursorMode"]["cursor"].size(), 2u);
    EXPECT_EQ(json["cursor"]["status"].number, 0);

    const Json& close = json["close"];
    ASSERT_EQ(close.size(), 5u);
    EXPECT_EQ(close[4]["call"].text, "closeAllDevice");
    EXPECT_EQ(close[4]["status"].number, 0);
}

TEST_F(ProbeTest, NamesOfAnyBytesAreEscapedInTextAndJson) {
    const std::string odd = "\x01Q\"B\\s\xE9\x7F";
    const std::string full(90, 'n');  // past the 80 bytes: no terminator in the name
    simAddDevice(SIM_KEYBOARD, odd.c_str(), nullptr, 0, 101, 0);
    simAddDevice(SIM_MOUSE, full.c_str(), nullptr, 2, 3, 0);

    ProbeRun text = probe({});
    ASSERT_EQ(text.exit, 0) << text.out;
    EXPECT_TRUE(hasLine(text.out, "    #0 \"\\x01Q\\\"B\\\\s\\xE9\\x7F\": 101 keys")) << text.out;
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

struct FailureCase {
    const char* what;
    int method;
    int device;  // 0 joystick, 1 keyboard, 2 mouse; -1 the DirectInput object
    std::vector<int> nth;
    HRESULT result;
    const char* line;
};

TEST_F(ProbeTest, FailuresShowTheirCodeAndNameAndExitWithOne) {
    const FailureCase cases[] = {
        {"input lost on both reads",
         SIM_GETDEVICESTATE,
         1,
         {1, 2},
         DIERR_INPUTLOST,
         "    getKeyboardState(0) -> -2000000005 kInputLost"},
        {"joystick not acquired",
         SIM_GETDEVICESTATE,
         0,
         {1},
         DIERR_NOTACQUIRED,
         "    getJoystickState(0) -> -2000000006 kInputNotAcquired"},
        {"joystick poll fails",
         SIM_POLL,
         0,
         {1},
         DIERR_NOTINITIALIZED,
         "    getJoystickState(0) -> -2000000004 kInputNotInitialized"},
        {"cursor-mode read pending",
         SIM_GETDEVICESTATE,
         2,
         {2},
         E_PENDING,
         "    getMouseStateBothMode(1, 0) -> -2000000007 kInputPending"},
        {"open refused with a code of its own",
         SIM_ACQUIRE,
         2,
         {1},
         DIERR_OTHERAPPHASPRIO,
         "    openDevice(2, 0) -> -2147024891 0x80070005"},
        {"no DirectInput at the first setup",
         SIM_CREATE,
         -1,
         {1},
         DIERR_OLDDIRECTINPUTVERSION,
         "inputSystemSetup() -> -2147023746 0x8007047E"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        simReset();
        int ids[3] = {simAddDevice(SIM_JOYSTICK, "Stick", nullptr, 2, 4, 1),
                      simAddDevice(SIM_KEYBOARD, "Keys", nullptr, 0, 101, 0),
                      simAddDevice(SIM_MOUSE, "Rodent", nullptr, 3, 5, 0)};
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
        EXPECT_TRUE(hasLine(run.out, "result: some call failed")) << run.out;
        EXPECT_TRUE(hasLine(run.out, "closeAllDevice() -> 0 kInputOk")) << run.out;
        EXPECT_EQ(simLiveRefs(), 0);

        arm();
        ProbeRun json = probe({"--json"});
        EXPECT_EQ(json.exit, 1);
        EXPECT_FALSE(parsed(json.out)["worked"].flag);
    }
}

// With nothing enumerated, closeAllDevice has no index to close, so nothing
// tears down: the registration made by setup is left for the host's exit,
// and the DirectInput object stays held even after the procedure ran.
TEST_F(ProbeTest, NoDevicesEndEachListAtIndexZeroAndLeaveTheCleanupToTheHost) {
    everythingReleased = false;
    ProbeRun run = probe({});
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_TRUE(hasLine(run.out, "  getJoyInfo(0) -> -1 kInputRefused (no more joysticks)"));
    EXPECT_TRUE(hasLine(run.out, "  getKeyInfo(0) -> -1 kInputRefused (no more keyboards)"));
    EXPECT_TRUE(hasLine(run.out, "  getMouseInfo(0) -> -1 kInputRefused (no more mice)"));
    EXPECT_EQ(count(run.out, "closeObject"), 0u);
    EXPECT_TRUE(hasLine(run.out,
                        "host: the library left its cleanup procedure registered; "
                        "called it at exit -> 0 kInputOk"))
        << run.out;

    ProbeRun json = probe({"--json"});
    EXPECT_EQ(json.exit, 0);
    EXPECT_EQ(parsed(json.out)["hostCleanupAtExit"].number, 0);
    EXPECT_EQ(parsed(json.out)["hostCleanupAtExit"].type, Json::kNumber);
}

TEST_F(ProbeTest, WatchDrawsFramesForTheGivenSecondsAndGivesTheTerminalBack) {
    addKnownDevices();
    DWORD start = GetTickCount();
    ProbeRun run = probe({"--watch", "--seconds", "1"});
    DWORD took = GetTickCount() - start;
    ASSERT_EQ(run.exit, 0) << run.out;
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(run.out.rfind("\x1b[?25l", 0), 0u) << "the cursor is hidden first";
    size_t frames = count(run.out, "\x1b[H");
    EXPECT_GE(frames, 10u);
    EXPECT_LE(frames, 40u);
    EXPECT_EQ(count(run.out, "keyboard #0 \"Keys\"  keys down: Escape LShift\x1b[K"), frames);
    const std::string fullRight = std::string(16, '-') + "|" + std::string(15, '-') + "#";
    EXPECT_EQ(count(run.out, "  Z  [" + fullRight + "] 32767\x1b[K"), frames);
    EXPECT_EQ(count(run.out, "  POVs 90 deg centred centred centred"), frames);
    // Motion is taken up by the first read: the total stays.
    EXPECT_NE(
        run.out.find("motion 5, -3  wheel 120  buttons 1 0 0 0  (since start: 5, -3, wheel 120)"),
        std::string::npos);
    EXPECT_NE(
        run.out.rfind("motion 0, 0  wheel 0  buttons 1 0 0 0  (since start: 5, -3, wheel 120)"),
        std::string::npos);

    size_t restored = run.out.rfind("\x1b[0m\x1b[?25h");
    ASSERT_NE(restored, std::string::npos);
    EXPECT_GT(restored, run.out.rfind("\x1b[H"));
    std::string after = run.out.substr(restored);
    EXPECT_TRUE(hasLine(after, "closeObject(0, 1) -> 0 kInputOk")) << after;
    EXPECT_TRUE(hasLine(after, "closeAllDevice() -> 0 kInputOk")) << after;
}

TEST_F(ProbeTest, UsageAndLibraryProblemsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"list"}, "unknown option \"list\""},
        {{"--dll"}, "--dll needs a value"},
        {{"--watch", "--seconds"}, "--seconds needs a value"},
        {{"--watch", "--seconds", "0"}, "--seconds needs a whole number of seconds above 0"},
        {{"--watch", "--seconds", "2x"}, "--seconds needs a whole number of seconds above 0"},
        {{"--seconds", "1"}, "--seconds goes with --watch"},
        {{"--json", "--watch"}, "--json and --watch exclude each other"},
        {{"--dll", "nowhere\\voveved.dll"}, "cannot load nowhere\\voveved.dll (error 126"},
        {{"--json", "--dll", "host_a.dll"}, "host_a.dll does not export inputSystemSetup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ProbeRun run = probe(c.args);
        EXPECT_EQ(run.exit, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("voveved-probe: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(GetModuleHandleA("host_a.dll"), nullptr);

    ProbeRun help = probe({"--json", "--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_EQ(help.out.rfind("Usage: voveved-probe", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
}

}  // namespace
