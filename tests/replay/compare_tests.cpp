// voveved-virtual-devices compare as a maintainer runs it: a recording
// against the replay's recording of it, on small files that each hold one
// thing a replay changes (which must not count) or one real difference
// (which must be named, once, by its control).
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

// A recording's first two lines, with the devices given (JSON objects
// without their "counts", which the axes, buttons and POVs fill in).
std::string header(const std::string& library, const std::vector<std::string>& devices) {
    // Both lines of the header list the same devices: the recording line as they were given, the
    // start line with the result of opening each one added.
    std::string described, opened;
    for (const std::string& device : devices) {
        described += (described.empty() ? "" : ", ") + device;
        // Dropping the last character takes off the device's closing brace, so that "open" goes
        // inside the object; of the two braces added at the end, the first closes "open" and the
        // second the device. A device string must therefore end exactly at its brace: after a
        // trailing space or newline the old brace would stay in and the line would be bad JSON.
        opened += (opened.empty() ? "" : ", ") + device.substr(0, device.size() - 1) +
                  ", \"open\":{\"status\":0, \"statusName\":\"kInputOk\"}}";
    }
    return "{\"event\":\"recording\", \"recordingVersion\":2, \"schemaVersion\":1, "
           "\"version\":\"1.1.0\", \"devices\":[" +
           described +
           "]}\n"
           "{\"event\":\"start\", \"schemaVersion\":1, \"version\":\"1.1.0\", \"library\":\"" +
           library + "\", \"setup\":{\"status\":0, \"statusName\":\"kInputOk\"}, \"devices\":[" +
           opened + "]}\n";
}

std::string stick(int axes = 3, int index = 0, const std::string& name = "Stick") {
    return "{\"kind\":\"joystick\", \"index\":" + std::to_string(index) + ", \"name\":\"" + name +
           "\", \"counts\":{\"axes\":" + std::to_string(axes) + ", \"buttons\":8, \"povs\":2}}";
}
// The keyboards and mice carry no counts, and the Wine ones differ from these in name alone, which
// the cases below expect to count as no difference.
const std::string kKeys = "{\"kind\":\"keyboard\", \"index\":0, \"name\":\"Keys\"}";
const std::string kWineKeys = "{\"kind\":\"keyboard\", \"index\":0, \"name\":\"Wine Keyboard\"}";
const std::string kMouse = "{\"kind\":\"mouse\", \"index\":0, \"name\":\"Rodent\"}";
const std::string kWineMouse = "{\"kind\":\"mouse\", \"index\":0, \"name\":\"Wine Mouse\"}";

// Puts the kind and index behind the first member of rest, which is the event. An axis change at
// 3.25 becomes t 3.250, event, kind, index, then axis and value. The split is at the first comma,
// so rest needs at least two members: without a comma the last substr would start past the end and
// throw std::out_of_range.
std::string at(double t, const std::string& kind, const std::string& rest, int index = 0) {
    char time[32];
    // Three decimals, so times are written to the millisecond: 1.0 comes out as 1.000, the text
    // that one of the bad lines below looks for and replaces.
    snprintf(time, sizeof time, "%.3f", t);
    return std::string("{\"t\":") + time + ", " + rest.substr(0, rest.find(',')) + ", \"kind\":\"" +
           kind + "\", \"index\":" + std::to_string(index) + rest.substr(rest.find(',')) + "}\n";
}
std::string axis(double t, const char* name, int value, int index = 0) {
    return at(t, "joystick",
              std::string("\"event\":\"axis\", \"axis\":\"") + name +
                  "\", \"value\":" + std::to_string(value),
              index);
}
std::string pov(double t, int which, int value) {
    return at(t, "joystick",
              "\"event\":\"pov\", \"pov\":" + std::to_string(which) +
                  ", \"value\":" + std::to_string(value));
}
std::string button(double t, int which, bool down) {
    return at(t, "joystick",
              std::string("\"event\":\"") + (down ? "buttonDown" : "buttonUp") +
                  "\", \"button\":" + std::to_string(which));
}
// The label stays Q whatever the position, so keys made here are told apart by position; the
// expected output names both, as in "key Q (position 26)".
std::string key(double t, int position, bool down) {
    return at(t, "keyboard",
              std::string("\"event\":\"") + (down ? "keyDown" : "keyUp") +
                  "\", \"key\":\"Q\", \"position\":" + std::to_string(position));
}
// Motion is relative. The cases compare its total, so two motions of 30,-20 and 5,0 equal one of
// 35,-20.
std::string motion(double t, int dx, int dy) {
    return at(
        t, "mouse",
        "\"event\":\"motion\", \"dx\":" + std::to_string(dx) + ", \"dy\":" + std::to_string(dy));
}
// A plug brings the open result and the counts along, an unplug the name alone. The counts are
// fixed at 3 axes, 8 buttons and 2 POVs, so they fit a stick() of default size.
std::string replug(double t, bool plugged, const std::string& name = "Stick") {
    return at(t, "joystick",
              std::string("\"event\":\"") + (plugged ? "plugged" : "unplugged") +
                  "\", \"name\":\"" + name + "\"" +
                  (plugged ? ", \"open\":{\"status\":0, \"statusName\":\"kInputOk\"}, "
                             "\"counts\":{\"axes\":3, \"buttons\":8, \"povs\":2}"
                           : ""));
}

// Four backslashes in the source are two in the file, which JSON reads as one: the path decodes to
// C:\host\voveved.dll.
const std::string kReporter = "C:\\\\host\\\\voveved.dll";
const std::string kMaintainer = "Z:\\\\home\\\\m\\\\bin\\\\voveved.dll";
const std::string kEnd = "{\"event\":\"end\", \"results\":[]}\n";

// What the reporter recorded, in the cases that do not change it, from t0.
std::string recordedChanges(double t0) {
    // Axis X, button 3 and key 26 change twice each, which is where the "2 changes recorded" of
    // the expected lines comes from. The start is a parameter so that the same changes can be
    // shifted as a whole, as a replay that began later would record them.
    return axis(t0, "X", -5000) + axis(t0, "Y", 1200) + pov(t0, 0, 90) + button(t0 + 0.2, 3, true) +
           key(t0 + 0.3, 26, true) + key(t0 + 0.4, 26, false) + motion(t0 + 0.5, 30, -20) +
           motion(t0 + 0.51, 5, 0) + axis(t0 + 0.6, "X", 7000) + button(t0 + 0.7, 3, false);
}
const std::string kRecorded =
    header(kReporter, {stick(), kKeys, kMouse}) + recordedChanges(0) + kEnd;

// One run of compare: the two files' texts, the exit code, and the output expected of it. Code 0
// goes with alike recordings and 1 with a difference; the test of bad files expects 2.
struct Case {
    const char* what;
    std::string recorded, replayed;
    int code;
    std::vector<std::string> lines;  // each printed whole, in this order
};

// Builds the table afresh for the one test that walks it. A case with code 0 guards against naming
// what a replay may change, and a case with code 1 pins the exact words of a difference.
std::vector<Case> cases() {
    // The replay's recording as it comes: three seconds later (--after), the
    // maintainer's library path, Wine's keyboard and mouse, the recorder's
    // own lines, motion summed otherwise, the joystick's counts as plugged.
    std::string replayed =
        header(kMaintainer, {stick(8), kWineKeys, kWineMouse}) + axis(3.0, "X", -5000) +
        axis(3.0, "Y", 1200) + pov(3.0, 0, 90) + pov(3.0, 1, 90) + button(3.2, 3, true) +
        "{\"t\":3.250, \"event\":\"gap\", \"seconds\":0.100}\n" + key(3.3, 26, true) +
        at(3.35, "joystick",
           "\"event\":\"readFailed\", \"call\":\"getJoystickState(0)\", \"status\":-2000000005, "
           "\"statusName\":\"kInputLost\"") +
        at(3.36, "joystick",
           "\"event\":\"readOk\", \"call\":\"getJoystickState(0)\", \"status\":0, "
           "\"statusName\":\"kInputOk\"") +
        key(3.4, 26, false) + motion(3.51, 35, -20) + axis(3.6, "X", 7000) + button(3.7, 3, false) +
        kEnd;
    // Expected times count from the recording's own start: the replayed changes begin at 3.0, so
    // the 6000 written at 3.61 has to be printed as 0.610 s. That case cuts the shared changes
    // just before the line at 3.600 and puts its own two in their place. In the plug cases a last
    // unplug alone is no difference, yet once the counts differ it is included in them: three
    // unplugs and two plugs are reported as 3 and 2.
    return {
        {"a recording against itself", kRecorded, kRecorded, 0, {"the recordings are alike"}},
        {"the replay's recording: later, another library path, Wine's keyboard and mouse, the "
         "recorder's own lines",
         kRecorded,
         replayed,
         0,
         {"the recordings are alike"}},
        {"the replay plugs its joystick after the recorder started, and unplugs it at the end",
         kRecorded,
         header(kMaintainer, {kWineKeys, kWineMouse}) + replug(1.1, true) + recordedChanges(4) +
             replug(5.9, false) + kEnd,
         0,
         {"the recordings are alike"}},
        {"a POV recorded off the bus's steps, and a second POV read as the first",
         header(kReporter, {stick()}) + pov(0.0, 0, 30) + pov(0.0, 1, 270) + kEnd,
         header(kMaintainer, {stick()}) + pov(2.0, 0, 45) + pov(2.0, 1, 45) + kEnd,
         0,
         {"the recordings are alike"}},
        {"a value held 10 ms that the second recorder merged with the next",
         header(kReporter, {stick()}) + axis(0.0, "X", 100) + axis(0.01, "X", 200) +
             axis(0.5, "X", 300) + kEnd,
         header(kReporter, {stick()}) + axis(0.01, "X", 200) + axis(0.5, "X", 300) + kEnd,
         0,
         {"the recordings are alike"}},
        {"an axis that read another value",
         kRecorded,
         header(kMaintainer, {stick(), kWineKeys, kWineMouse}) +
             recordedChanges(3).substr(0, recordedChanges(3).find("{\"t\":3.600")) +
             axis(3.61, "X", 6000) + button(3.7, 3, false) + kEnd,
         1,
         {"joystick \"Stick\" axis X: 7000 at 0.600 s recorded, 6000 at 0.610 s replayed (2 "
          "changes recorded, 2 replayed)",
          "the recordings differ in 1 control"}},
        {"a button that never went up, and a key never pressed",
         kRecorded,
         header(kMaintainer, {stick(), kWineKeys, kWineMouse}) + axis(1.0, "X", -5000) +
             axis(1.0, "Y", 1200) + pov(1.0, 0, 90) + button(1.2, 3, true) + motion(1.5, 35, -20) +
             axis(1.6, "X", 7000) + kEnd,
         1,
         {"joystick \"Stick\" button 3: 0 at 0.700 s recorded, nothing more replayed (2 changes "
          "recorded, 1 replayed)",
          "key Q (position 26): 1 at 0.300 s recorded, nothing more replayed (2 changes "
          "recorded, 0 replayed)",
          "the recordings differ in 2 controls"}},
        {"mouse motion that adds up to another total",
         header(kReporter, {kMouse}) + motion(0.0, 30, -20) + kEnd,
         header(kMaintainer, {kWineMouse}) + motion(0.0, 30, -21) + kEnd,
         1,
         {"mouse motion: 30,-20 in all recorded, 30,-21 replayed",
          "the recordings differ in 1 control"}},
        {"a joystick the replay did not give",
         header(kReporter, {stick(), stick(3, 1, "Pad")}) + axis(0.0, "X", 5, 1) + kEnd,
         header(kMaintainer, {stick()}) + kEnd,
         1,
         {"joystick \"Pad\": recorded, not in the replay's recording",
          "the recordings differ in 1 control"}},
        {"a name whose control bytes would drive the terminal",
         header(kReporter, {stick(), stick(3, 1, "Pad\\u001b[2J\\u00e9\\\"")}) +
             axis(0.0, "X", 5, 1) + kEnd,
         header(kMaintainer, {stick()}) + kEnd,
         1,
         {"joystick \"Pad\\x1B[2J\\xC3\\xA9\\\"\": recorded, not in the replay's recording",
          "the recordings differ in 1 control"}},
        {"an unplug the replay did not do",
         header(kReporter, {stick()}) + axis(0.0, "X", 5) + replug(1.0, false) + replug(2.0, true) +
             kEnd,
         header(kMaintainer, {stick()}) + axis(0.0, "X", 5) + kEnd,
         1,
         {"joystick \"Stick\": unplugged 1 and plugged 1 times recorded, 0 and 0 replayed",
          "the recordings differ in 1 control"}},
        {"an unplug and plug more than recorded, besides the unplug at the replay's end",
         header(kReporter, {stick()}) + axis(0.0, "X", 5) + replug(1.0, false) + replug(2.0, true) +
             kEnd,
         header(kMaintainer, {stick()}) + axis(0.0, "X", 5) + replug(1.0, false) +
             replug(2.0, true) + replug(2.5, false) + replug(3.0, true) + replug(4.0, false) + kEnd,
         1,
         {"joystick \"Stick\": unplugged 1 and plugged 1 times recorded, 3 and 2 replayed",
          "the recordings differ in 1 control"}},
        {"a joystick of another program, seen only by the replay's recorder",
         header(kReporter, {stick()}) + axis(0.0, "X", 5) + kEnd,
         header(kMaintainer, {stick(), stick(3, 1, "Other")}) + axis(0.0, "X", 5) +
             axis(0.0, "Y", 9, 1) + kEnd,
         0,
         {"the recordings are alike"}},
    };
}

// The ASSERT leaves this helper alone, not the test that called it, which goes on with whatever
// file is there.
void write(const std::string& path, const std::string& text) {
    // Binary mode keeps the newlines as given; text mode on Windows would write CRLF.
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    // Stops at the first NUL, so a text that holds one has to be written with fwrite and its
    // length, as the bad lines below are.
    fputs(text.c_str(), file);
    fclose(file);
}

// The expected lines end in a bare newline while a Windows program's text output ends in CRLF. A
// carriage return anywhere else in the output is dropped as well.
std::string withoutCarriageReturns(std::string text) {
    std::string out;
    for (char c : text) {
        if (c != '\r') out += c;
    }
    return out;
}

TEST(CompareCommand, NamesEachControlThatDiffersAndNothingAReplayCannotGiveBack) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // The same two names serve all the cases, and both files are rewritten before each run, so
        // no case reads what an earlier one left.
        write("compare_recorded.jsonl", c.recorded);
        write("compare_replayed.jsonl", c.replayed);
        std::string output;
        int code = runChild(
            "voveved-virtual-devices.exe compare compare_recorded.jsonl compare_replayed.jsonl",
            &output);
        output = withoutCarriageReturns(output);
        EXPECT_EQ(code, c.code) << output;
        // The whole output is compared, so an extra line, a missing one or another order fails,
        // not just a wrong word.
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\n";
        EXPECT_EQ(output, expected);
    }
}

TEST(CompareCommand, ABadFileExitsWithTwoAndNamesTheLine) {
    write("compare_recorded.jsonl", kRecorded);
    write("compare_bad.jsonl",
          header(kReporter, {stick()}) + axis(1.0, "X", 5) + axis(0.5, "X", 6) + kEnd);
    // The bad file is given once as the replayed and once as the recorded one, since either has to
    // be refused under its own name.
    for (const char* files :
         {"compare_recorded.jsonl compare_bad.jsonl", "compare_bad.jsonl compare_recorded.jsonl"}) {
        std::string output;
        EXPECT_EQ(runChild(std::string("voveved-virtual-devices.exe compare ") + files, &output), 2)
            << output;
        EXPECT_NE(output.find("compare_bad.jsonl:4: the time goes backwards"), std::string::npos)
            << output;
    }
    // Numbers past a double's range and a NUL after a line's object: bad
    // lines, for compare and the replay alike, never the JSON library's
    // exception.
    const struct {
        // A whole line with its newline. The NUL case inserts before that newline and gives the
        // length 3 explicitly, because a string made from the bare literal would end at its
        // leading NUL and insert nothing.
        std::string line;
        const char* says;
    } bad[] = {
        {axis(1.0, "X", 5).replace(axis(1.0, "X", 5).find("1.000"), 5, "1e400"),
         "compare_bad.jsonl:3: a number beyond a double's range"},
        {axis(1.0, "X", 5).replace(axis(1.0, "X", 5).find(":5}"), 3, ":-1e400}"),
         "compare_bad.jsonl:3: a number beyond a double's range"},
        {"1e400\n", "compare_bad.jsonl:3: a number beyond a double's range"},
        {axis(1.0, "X", 5).insert(axis(1.0, "X", 5).size() - 1, std::string("\0{}", 3)),
         "compare_bad.jsonl:3: not JSON at column "},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.says);
        std::string text = header(kReporter, {stick()}) + b.line + kEnd;
        FILE* file = fopen("compare_bad.jsonl", "wb");
        ASSERT_NE(file, nullptr);
        // Written by length so that the NUL reaches the file.
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
        std::string output;
        EXPECT_EQ(
            runChild("voveved-virtual-devices.exe compare compare_recorded.jsonl compare_bad.jsonl",
                     &output),
            2)
            << output;
        EXPECT_NE(output.find(b.says), std::string::npos) << output;
        // The replay command has to refuse the same file with the same words and exit code as
        // compare.
        EXPECT_EQ(runChild("voveved-virtual-devices.exe replay compare_bad.jsonl", &output), 2)
            << output;
        EXPECT_NE(output.find(b.says), std::string::npos) << output;
    }
    // A command line with one file and a second file that does not exist also exit with 2, which
    // keeps 1 for recordings that were read and differ.
    std::string output;
    EXPECT_EQ(runChild("voveved-virtual-devices.exe compare compare_recorded.jsonl", &output), 2);
    EXPECT_EQ(runChild("voveved-virtual-devices.exe compare compare_recorded.jsonl missing.jsonl",
                       &output),
              2);
}

}  // namespace
