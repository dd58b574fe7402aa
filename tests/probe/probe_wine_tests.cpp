// The shipped probe executable, run as the user runs it, against Wine's own
// DirectInput and its keyboard and mouse.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "background_probe.h"
#include "json_check.h"
#include "json_samples.h"
#include "support/child_process.h"

namespace {

struct ChildRun {
    int exit;
    std::string output;  // stdout and stderr together
};

// The arguments are joined to the command line as they stand, so one holding spaces must bring its
// own quotes.
ChildRun probe(const std::string& args) {
    ChildRun run;
    run.exit = runChild("voveved-probe.exe " + args, &run.output);
    return run;
}

// The device names looked for are Wine's own, so this passes only under Wine with both devices
// listed first, as #0.
TEST(ProbeExecutable, ListsWinesKeyboardAndMouse) {
    ChildRun run = probe("");
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("inputSystemSetup() -> 0 kInputOk"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("    #0 \"Wine Keyboard\": "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("    #0 \"Wine Mouse\": "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("getKeyboardState(0) -> 0 kInputOk"), std::string::npos);
    EXPECT_NE(run.output.find("getMouseStateBothMode(1, 0) -> 0 kInputOk"), std::string::npos);
    EXPECT_NE(run.output.find("result: every call worked"), std::string::npos);
}

TEST(ProbeExecutable, JsonIsOneDocument) {
    ChildRun run = probe("--json");
    ASSERT_EQ(run.exit, 0) << run.output;
    // Saved before it is parsed, so a document that fails the parse below is still there to look
    // at.
    saveJsonSample("wine-listing.json", run.output);
    EXPECT_EQ(run.output.find('\r'), std::string::npos) << "lines end in LF alone";
    Json json;
    std::string error;
    // An ASSERT, as the lookups after it mean nothing without a parsed document.
    ASSERT_TRUE(parseJson(run.output, &json, &error)) << error << "\n" << run.output;
    EXPECT_EQ(json["keyboards"]["devices"][0]["name"].text, "Wine Keyboard");
    EXPECT_EQ(json["mice"]["devices"][0]["name"].text, "Wine Mouse");
    EXPECT_EQ(json["mice"]["devices"][0]["open"]["statusName"].text, "kInputOk");
    // Holds only where Wine sees no game controller; one plugged into the test machine fails it.
    EXPECT_EQ(json["joysticks"]["devices"].size(), 0u);
    EXPECT_TRUE(json["worked"].flag);
}

TEST(ProbeExecutable, WatchThroughAPipeEndsAfterItsSeconds) {
    ChildRun run = probe("--watch --seconds 1");
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("\nkeyboard #0 \"Wine Keyboard\"\n"), std::string::npos);
    // Escape sequences and carriage returns redraw a terminal in place; in a pipe they would be
    // stray bytes between the lines.
    EXPECT_EQ(run.output.find_first_of("\x1b\r"), std::string::npos);
    EXPECT_NE(run.output.find("closeAllDevice() -> 0 kInputOk"), std::string::npos);
}

// The pause also keeps a press and its release from falling between the same two reads, where no
// change would be seen.
void send(INPUT input) {
    SendInput(1, &input, sizeof input);
    Sleep(100);  // several of the probe's reads apart
}

// With KEYEVENTF_SCANCODE the scan code alone picks the key and wVk, left 0, is ignored.
INPUT key(WORD scan, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = scan;
    input.ki.dwFlags = KEYEVENTF_SCANCODE | (up ? KEYEVENTF_KEYUP : 0);
    return input;
}

// Without MOUSEEVENTF_ABSOLUTE in flags, dx and dy are a relative move; button events leave them
// 0.
INPUT mouse(DWORD flags, LONG dx = 0, LONG dy = 0) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.dwFlags = flags;
    return input;
}

// Input injected into Wine reaches the probe's Wine keyboard and mouse and
// comes out as event lines, in text and in JSON.
TEST(ProbeExecutable, EventsShowInjectedKeysAndMouseInput) {
    for (bool json : {false, true}) {
        SCOPED_TRACE(json);
        // The run must outlast the injection: 300 ms and five sends of 100 ms each make about 0.8
        // s of the 4. Inside this loop the name probe hides the function above.
        BackgroundProbe probe(std::string("--events --seconds 4") + (json ? " --json" : ""));
        ASSERT_TRUE(probe.started());
        // Input sent before the stream has announced itself could be missed, so nothing is
        // injected until then.
        ASSERT_TRUE(probe.waitFor(json ? "\"event\":\"start\"" : "events from")) << probe.output();
        Sleep(300);
        send(key(0x10, false));  // Q
        send(key(0x10, true));
        send(mouse(MOUSEEVENTF_MOVE, 12, 7));
        send(mouse(MOUSEEVENTF_LEFTDOWN));
        send(mouse(MOUSEEVENTF_LEFTUP));
        EXPECT_EQ(probe.finish(), 0);
        std::string out = probe.output();
        // Each row holds the text form, then the JSON form. Each is searched for from the start of
        // the output, so their order is not checked, and the motion row leaves out the amounts
        // moved.
        const char* const wanted[][2] = {
            {"keyboard #0 keyDown key Q position 26",
             "\"event\":\"keyDown\", \"kind\":\"keyboard\", \"index\":0, \"key\":\"Q\", "
             "\"position\":26}"},
            {"keyboard #0 keyUp key Q position 26",
             "\"event\":\"keyUp\", \"kind\":\"keyboard\", \"index\":0, \"key\":\"Q\""},
            {"mouse #0 motion dx ", "\"event\":\"motion\", \"kind\":\"mouse\""},
            {"mouse #0 buttonDown button 0",
             "\"event\":\"buttonDown\", \"kind\":\"mouse\", \"index\":0, \"button\":0}"},
            {"mouse #0 buttonUp button 0",
             "\"event\":\"buttonUp\", \"kind\":\"mouse\", \"index\":0, \"button\":0}"},
        };
        for (const auto& line : wanted) {
            EXPECT_NE(out.find(line[json ? 1 : 0]), std::string::npos) << line[json ? 1 : 0] << "\n"
                                                                       << out;
        }
        if (json) saveJsonSample("wine-events.jsonl", out);
    }
}

// voveved-probe.exe ... | head -n 1: once its reader has gone, the probe's
// next write fails, and it stops, closes everything and exits with 1. The
// event stream writes only on a change: input is injected for it.
TEST(ProbeExecutable, LiveModesEndWithOneWhenThePipeReaderLeaves) {
    for (const char* args : {"--watch --seconds 20", "--events --seconds 20"}) {
        SCOPED_TRACE(args);
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
        // The child must not inherit the read end: while it held a copy, closing ours would not
        // break the pipe and its writes would not fail.
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        // Only stdout goes to the pipe; stderr stays the test's own and outlives the reader.
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        std::string line = std::string("voveved-probe.exe ") + args;
        // CreateProcessA takes a non-const command line, hence a writable copy with its
        // terminating null added by hand.
        std::vector<char> mutableLine(line.begin(), line.end());
        mutableLine.push_back('\0');
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &process));
        // With our copy of the write end open, ReadFile would wait for ever if the child exited
        // before ending a line.
        CloseHandle(writeEnd);
        // Reads the first line, as head -n 1 does, and leaves.
        std::string first;
        char c = 0;
        DWORD got = 0;
        while (ReadFile(readEnd, &c, 1, &got, nullptr) && got == 1 && c != '\n') first += c;
        CloseHandle(readEnd);
        // Taken as the reader leaves. The unsigned subtraction below stays right even if the tick
        // count wraps to 0 in between.
        DWORD left = GetTickCount();
        if (std::string(args).find("--events") == 0) send(mouse(MOUSEEVENTF_MOVE, 5, 5));
        // The wait of 10 s is shorter than the 20 s the probe was given, so running out its time
        // cannot pass for noticing the closed pipe.
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0) << "still running";
        DWORD took = GetTickCount() - left;
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        // Leaves no probe running behind a failed test; code keeps STILL_ACTIVE, so the check for
        // 1 still fails.
        if (code == STILL_ACTIVE) TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        EXPECT_EQ(code, 1u) << first;
        EXPECT_LT(took, 3000u);
        EXPECT_EQ(first.rfind("voveved-probe ", 0), 0u) << first;
    }
}

TEST(ProbeExecutable, BadArgumentsAndMissingLibrariesExitWithTwo) {
    // Arguments, then a part of the message they must give. Error 126 is Windows' "module not
    // found", and the path before it shows where the library was looked for.
    const std::pair<const char*, const char*> cases[] = {
        {"--frobnicate", "unknown option \"--frobnicate\""},
        {"--dll nowhere.dll", "\\bin\\nowhere.dll (error 126"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        ChildRun run = probe(args);
        EXPECT_EQ(run.exit, 2);
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
}

}  // namespace
