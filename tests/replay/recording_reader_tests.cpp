// The recording reader over a table of small recordings (recordings/), each
// showing one thing: a good one read as it says, a bad one refused by its
// line and fault.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "recording/line_fields.h"
#include "recording/recording.h"

namespace {

using rec::RecordedChange;
using rec::Recording;

// The macro has to be a string literal, set by the build, as it is joined to the slash at compile
// time.
std::string fixture(const char* name) {
    return std::string(VOVEVED_RECORDINGS "/") + name;
}

// Reads a fixture that must be good. A failure is noted but the recording is returned all the
// same, so the tests assert the sizes before they index into it.
Recording read(const char* name) {
    Recording recording;
    std::string error;
    EXPECT_TRUE(rec::readRecording(fixture(name), &recording, &error)) << error;
    return recording;
}

TEST(RecordingReaderTest, RefusesEachBadRecordingByItsLineAndFault) {
    // Each fault follows directly on the file's path, so it starts with the line number. Those
    // that stop after "column" or after a colon leave the rest open, because the parser's own
    // words come next.
    const std::pair<const char*, const char*> cases[] = {
        {"bad-version-0.jsonl", ":1: recordingVersion 0 is unknown (this replay reads 1 to 3)"},
        {"bad-axis-32768.jsonl", ":2: \"value\" needs a whole number from -32768 to 32767"},
        {"bad-pov-one-past.jsonl", ":2: joystick #0 has 1 POVs: \"pov\" is out of range"},
        {"bad-start-after-change.jsonl", ":3: a start line after a change"},
        {"bad-described-twice.jsonl", ":1: joystick #0 is described twice"},
        {"bad-text-after-value.jsonl", ":2: not JSON at column 77: "},
        {"bad-half-a-button.jsonl", ":2: joystick #0 has 4 buttons: \"button\" is out of range"},
        {"bad-time-beyond.jsonl", ":2: \"t\" must be a number of seconds from 0 to 1000000"},
        {"bad-hex-number.jsonl", ":2: not JSON at column 7: "},
        {"bad-escape.jsonl", ":2: not JSON at column 66: "},
        {"bad-line-after-end.jsonl", ":5: a line after the end line"},
        {"bad-mark-inside.jsonl", ":2: a byte order mark inside the file"},
        {"bad-nul.jsonl", ":2: not JSON at column "},
        {"bad-truncated.jsonl", ":2: not JSON at column 24: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Recording recording;
        std::string error;
        EXPECT_FALSE(rec::readRecording(fixture(c.first), &recording, &error));
        // Position 0 means the error begins with the path, line and fault; text in front of them
        // would fail, text behind them may follow.
        EXPECT_EQ(error.find(fixture(c.first) + c.second), 0u) << error;
        // Said once: no "not JSON: not JSON".
        EXPECT_EQ(error.find("JSON", error.find("JSON") + 1), std::string::npos) << error;
    }
}

// What a user's hand edit or Ctrl+C leaves is read as the lines say.
TEST(RecordingReaderTest, ReadsWhatCtrlCAndHandEditsLeave) {
    // The one change made before the recorder was stopped must survive, although nothing closes
    // the recording properly.
    Recording ended = read("good-ended-by-ctrl-c.jsonl");
    ASSERT_EQ(ended.changes.size(), 1u);
    EXPECT_EQ(ended.changes[0].value, 100);

    // A byte order mark, CRLF, blank lines, no last newline; a centred POV.
    Recording edited = read("good-hand-edited.jsonl");
    ASSERT_EQ(edited.devices.size(), 1u);
    EXPECT_EQ(edited.devices[0].name, "Stick");
    ASSERT_EQ(edited.changes.size(), 2u);
    // A centred POV is the value -1, outside the 0 to 359 degrees of a direction.
    EXPECT_EQ(edited.changes[1].what, RecordedChange::kPov);
    EXPECT_EQ(edited.changes[1].value, -1);
}

TEST(RecordingReaderTest, ReadsEachLimitOfTheFormat) {
    // Both ends of the axis range, both ends of the POV range, the last button and the latest time
    // are in one file, so narrowing any of those bounds by one step makes the read fail.
    Recording r = read("good-extremes.jsonl");
    ASSERT_EQ(r.changes.size(), 6u);
    EXPECT_EQ(r.changes[0].value, -32768);
    EXPECT_EQ(r.changes[1].value, 32767);
    EXPECT_EQ(r.changes[2].value, -1);
    EXPECT_EQ(r.changes[3].value, 359);
    EXPECT_EQ(r.changes[4].control, 3);
    // Exact equality is meant: the bound itself is a time that may be used.
    EXPECT_EQ(r.changes[5].t, rec::kMaxSeconds);
    EXPECT_EQ(r.changes[5].value, 1);  // 1.0 is a whole number
    EXPECT_EQ(r.devices[0].axesUsed, 3u);
    EXPECT_EQ(r.devices[0].buttonsUsed, 4);
}

// A joystick plugged back is the one of its name that went at that index
// first; else the one of its name, now at the new index.
TEST(RecordingReaderTest, MatchesAJoystickPluggedBackAsTheProbeDoes) {
    // Two joysticks of one name. A change's device is its place in the devices list, not the
    // joystick's index, and the order of the two plugs (place 1, then place 0) shows that the name
    // alone does not decide.
    Recording twins = read("good-replug-same-index.jsonl");
    ASSERT_EQ(twins.devices.size(), 2u);
    ASSERT_EQ(twins.changes.size(), 4u);
    EXPECT_EQ(twins.changes[2].what, RecordedChange::kPlugged);
    EXPECT_EQ(twins.changes[2].device, 1u);
    EXPECT_EQ(twins.changes[3].device, 0u);

    Recording moved = read("good-replug-new-index.jsonl");
    ASSERT_EQ(moved.devices.size(), 1u);  // the same device, not a new one
    ASSERT_EQ(moved.changes.size(), 3u);
    EXPECT_EQ(moved.changes[1].device, 0u);
    // The entry takes over the new index when the joystick comes back elsewhere, so index holds
    // the last one seen, while changes before and after the move point to the same entry.
    EXPECT_EQ(moved.devices[0].index, 3);
    EXPECT_EQ(moved.changes[2].device, 0u);
    EXPECT_EQ(moved.changes[2].value, -5);
}

TEST(RecordingReaderTest, DecodesNamesInFull) {
    Recording r = read("good-names.jsonl");
    ASSERT_EQ(r.devices.size(), 3u);
    // Names come out as UTF-8 whichever way the file spells them: C3 89 is U+00C9 and C4 80 is
    // U+0100.
    EXPECT_EQ(r.devices[0].name, "Manette \xC3\x89");
    EXPECT_EQ(r.devices[1].name, "a\nb\rc\xC4\x80/");
    ASSERT_EQ(r.changes.size(), 2u);
    EXPECT_EQ(r.changes[1].what, RecordedChange::kGap);
    // A gap concerns the recorder as a whole, so it carries kNoDevice in place of a position in
    // the devices list; code that indexes by device has to check for that first.
    EXPECT_EQ(r.changes[1].device, rec::kNoDevice);
    EXPECT_DOUBLE_EQ(r.changes[1].seconds, 0.15);
}

// A recording the test writes: the description of one joystick of two
// axes, four buttons and a POV at that version, then the lines given (with
// version 0, the lines alone).
std::string written(const char* name, const std::string& lines, int version = 3) {
    // The file goes into the working directory under the case's name, and the caller removes it
    // once it has been read.
    std::string path = std::string("reader-") + name + ".jsonl";
    FILE* file = fopen(path.c_str(), "wb");
    // An EXPECT, as gtest's ASSERT macros return without a value and cannot stand in a function
    // that returns a string.
    EXPECT_NE(file, nullptr);
    std::string text =
        version == 0 ? lines
                     : "{\"event\":\"recording\",\"recordingVersion\":" + std::to_string(version) +
                           ",\"devices\":[{\"kind\":\"joystick\",\"index\":0,\"name\":\"Stick\","
                           "\"counts\":{\"axes\":2,\"buttons\":4,\"povs\":1}}]}\n" +
                           lines;
    // Written by length, since some of the cases hold a NUL byte.
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
}

const std::string kStart = "{\"t\":0,\"event\":\"start\"}\n";

// Time and value are taken as text so that a case can write what no C++ number would print: 1e400,
// NaN, Infinity or a bound to its last digit.
std::string axis(const char* t, const char* value) {
    return std::string("{\"t\":") + t +
           ",\"event\":\"axis\",\"kind\":\"joystick\",\"index\":0,\"axis\":\"X\",\"value\":" +
           value + "}\n";
}

std::string pov(const char* value) {
    return std::string(
               "{\"t\":1,\"event\":\"pov\",\"kind\":\"joystick\",\"index\":0,\"pov\":0,"
               "\"value\":") +
           value + "}\n";
}

// A gap ends at its time and reaches back by its seconds, so it cannot be longer than the time
// itself: 0.5 at 0.5 is good, 0.50001 is not.
std::string gap(const char* t, const char* seconds) {
    return std::string("{\"t\":") + t + ",\"event\":\"gap\",\"seconds\":" + seconds + "}\n";
}

// A line the reader skips, though its time still counts for the order: after one at 2, a change at
// 1 goes backwards.
std::string moreThanKept(const char* t) {
    return std::string("{\"t\":") + t +
           ",\"event\":\"moreThanKept\",\"kind\":\"joystick\",\"listed\":9,\"kept\":8}\n";
}

// The argument is the joystick's index; the button pressed is always 0.
std::string button(const char* index) {
    return std::string("{\"t\":1,\"event\":\"buttonDown\",\"kind\":\"joystick\",\"index\":") +
           index + ",\"button\":0}\n";
}

// One small recording and what reading it must give.
struct LineCase {
    const char* name;
    std::string lines;
    const char* fault;  // ":LINE: what" the error goes on with; "" when the lines are good
    // Handed to written(): from 1 up it heads the lines with a description of that version, and
    // with 0 the lines are the whole file, for a case that brings its own description.
    int version;
};

// Each check just inside and just outside its bound, and every number and
// byte the JSON library or a faulty reader would let through.
TEST(RecordingReaderTest, ChecksEachLineAtItsBounds) {
    // Seven bytes, the spaces and 14 more bytes, ending in the comma after the event. With the 12
    // bytes of the seconds member the line has 1048509, 67 short of 1 << 20.
    const std::string kBigLine =
        "{\"t\":1," + std::string((1 << 20) - 100, ' ') + "\"event\":\"gap\",";
    // Gives a line of exactly length bytes, then its newline. The length must not be below the
    // 1048509 bytes the line has unpadded, or the subtraction wraps round to a huge size_t.
    auto padded = [&](size_t length) {
        std::string line = kBigLine + "\"seconds\":1}";
        // The extra spaces go in front of the comma, where JSON allows them, so the length is the
        // one thing that can be wrong with the line.
        line.insert(kBigLine.size() - 1, length - line.size(), ' ');
        return line + "\n";
    };
    // Most bounds come in pairs, the last good value and the first bad one. Index 8 is out of
    // range while 7 is in range but not described, so the two give different faults. An axis line
    // of time 1 and value 0 is 71 bytes long, hence the NUL put behind it is at column 72. The
    // line limit includes the newline: 1048575 bytes and a newline make 1048576 and pass, one byte
    // more is refused.
    const LineCase cases[] = {
        {"overflow-t", kStart + axis("1e400", "0"), ":3: a number beyond a double's range: '1e400'",
         3},
        {"overflow-value", kStart + axis("1", "-1e400"), ":3: a number beyond a double's range", 3},
        {"overflow-alone", kStart + "1e400\n", ":3: a number beyond a double's range", 3},
        {"overflow-description",
         "{\"event\":\"recording\",\"recordingVersion\":3e400,\"devices\":[]}\n",
         ":1: a number beyond a double's range", 0},
        {"nan", kStart + axis("1", "NaN"), ":3: not JSON at column ", 3},
        {"infinity", kStart + axis("Infinity", "0"), ":3: not JSON at column ", 3},
        {"minus-infinity", kStart + axis("1", "-Infinity"), ":3: not JSON at column ", 3},
        {"nul-after-object",
         kStart + axis("1", "0").insert(axis("1", "0").size() - 1, std::string("\0x", 2)),
         ":3: not JSON at column 72: a NUL byte", 3},
        {"text-after-object", kStart + axis("1", "0").insert(axis("1", "0").size() - 1, " x"),
         ":3: not JSON at column ", 3},
        {"largest-double", kStart + axis("1", "1.7976931348623157e308"),
         ":3: \"value\" needs a whole number from -32768 to 32767", 3},
        {"pov-359", kStart + pov("359"), "", 3},
        {"pov-360", kStart + pov("360"), ":3: \"value\" needs a whole number from -1 to 359", 3},
        {"pov-centred", kStart + pov("-1"), "", 3},
        {"pov-minus-2", kStart + pov("-2"), ":3: \"value\" needs a whole number from -1 to 359", 3},
        {"index-8", kStart + button("8"),
         ":3: a change needs a \"kind\" (joystick, keyboard or mouse) and an \"index\" from 0 to 7",
         3},
        {"index-7", kStart + button("7"),
         ":3: a change of joystick #7, which the recording does not describe", 3},
        {"axis-minus-32769", kStart + axis("1", "-32769"),
         ":3: \"value\" needs a whole number from -32768 to 32767", 3},
        {"gap-its-time", kStart + gap("0.5", "0.5"), "", 3},
        {"gap-beyond-its-time", kStart + gap("0.5", "0.50001"),
         ":3: a gap's \"seconds\" must be a number above 0, up to \"t\"", 3},
        {"gap-of-0", kStart + gap("0.5", "0"),
         ":3: a gap's \"seconds\" must be a number above 0, up to \"t\"", 3},
        {"more-than-kept-skipped", kStart + moreThanKept("0.5") + axis("1", "0"), "", 3},
        {"more-than-kept-backwards", kStart + axis("2", "0") + moreThanKept("1"),
         ":4: the time goes backwards: 1.000 after 2.000", 3},
        {"change-before-more-than-kept", kStart + moreThanKept("2") + axis("1", "0"),
         ":4: the time goes backwards: 1.000 after 2.000", 3},
        {"time-at-most", kStart + axis("1e6", "0"), "", 3},
        {"time-beyond", kStart + axis("1000000.001", "0"),
         ":3: \"t\" must be a number of seconds from 0 to 1000000", 3},
        {"time-below-0", kStart + axis("-0.001", "0"),
         ":3: \"t\" must be a number of seconds from 0 to 1000000", 3},
        // Version 3: the start and end lines' time.
        {"start-without-time", "{\"event\":\"start\"}\n",
         ":2: \"t\" must be a number of seconds from 0 to 1000000", 3},
        {"start-beyond", "{\"t\":1000000.5,\"event\":\"start\"}\n",
         ":2: \"t\" must be a number of seconds from 0 to 1000000", 3},
        {"start-below-0", "{\"t\":-1,\"event\":\"start\"}\n",
         ":2: \"t\" must be a number of seconds from 0 to 1000000", 3},
        {"change-at-start", "{\"t\":2,\"event\":\"start\"}\n" + axis("2", "0"), "", 3},
        {"change-before-start", "{\"t\":2,\"event\":\"start\"}\n" + axis("1.999", "0"),
         ":3: the time goes backwards: 1.999 after 2.000", 3},
        {"end-at-last-change", kStart + axis("2", "0") + "{\"t\":2,\"event\":\"end\"}\n", "", 3},
        {"end-before-last-change", kStart + axis("2", "0") + "{\"t\":1.5,\"event\":\"end\"}\n",
         ":4: the time goes backwards: 1.500 after 2.000", 3},
        {"end-without-time", kStart + "{\"event\":\"end\"}\n",
         ":3: \"t\" must be a number of seconds from 0 to 1000000", 3},
        {"end-before-start", "{\"t\":3,\"event\":\"start\"}\n{\"t\":2,\"event\":\"end\"}\n",
         ":3: the time goes backwards: 2.000 after 3.000", 3},
        {"second-start", kStart + kStart, ":3: a second start line", 3},
        // Before version 3 the start and end lines carry no time, and what a
        // hand edit put there is not read.
        {"v2-untimed",
         std::string("{\"event\":\"start\"}\n") + axis("1", "0") + "{\"event\":\"end\"}\n", "", 2},
        {"v1-time-not-read",
         std::string("{\"t\":\"x\",\"event\":\"start\"}\n") + axis("1", "0") +
             "{\"t\":0.5,\"event\":\"end\"}\n",
         "", 1},
        {"version-4", "", ":1: recordingVersion 4 is unknown (this replay reads 1 to 3)", 4},
        {"longest-line", kStart + padded((1 << 20) - 1), "", 3},
        {"line-too-long", kStart + padded(1 << 20), ":3: a line of more than 1048576 bytes", 3},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = written(c.name, c.lines, c.version);
        Recording recording;
        std::string error;
        // Within this loop the name hides the read() helper, which would report every refused case
        // as a failure.
        bool read = rec::readRecording(path, &recording, &error);
        // An empty fault marks the cases that must be read.
        if (*c.fault == '\0') {
            EXPECT_TRUE(read) << error;
        } else {
            EXPECT_FALSE(read);
            // The path is part of what must match, and only the start of the error is compared, so
            // a fault may leave out the column that the parser adds.
            EXPECT_EQ(error.find(path + c.fault), 0u) << error;
        }
        remove(path.c_str());
    }
}

// What a sink hears, in order, one word a call.
class Heard : public rec::RecordingSink {
public:
    std::vector<std::string> calls;
    // Notes the number of devices and the version, which shows that the description is told before
    // anything else.
    void described(const std::vector<rec::RecordedDevice>& devices, int version) override {
        calls.push_back("described " + std::to_string(devices.size()) + " v" +
                        std::to_string(version));
    }
    void started(double t) override { calls.push_back("started " + shown(t)); }
    void ended(double t) override { calls.push_back("ended " + shown(t)); }
    // The size of the list is noted at the time of the call. It reveals that a joystick plugged
    // for the first time is already in the list when its own change is told: "change 2 of 2".
    void change(const RecordedChange& c, const std::vector<rec::RecordedDevice>& devices) override {
        calls.push_back("change " + shown(c.t) + " of " + std::to_string(devices.size()));
    }

private:
    // The %g format drops trailing zeros, so the expected words read 0.5, 1 and -1.
    static std::string shown(double t) {
        char text[32];
        snprintf(text, sizeof text, "%g", t);
        return text;
    }
};

// The sink hears each line as it is read, with the start and end lines'
// times from version 3 on (none before), a device plugged anew as it comes;
// on a fault it has heard the lines before it.
TEST(RecordingReaderTest, TellsTheSinkEachLineAsItIsRead) {
    // Index 1 and the name Pad match nothing described, so this plug adds a second device instead
    // of bringing the first one back.
    const std::string plugged =
        "{\"t\":2,\"event\":\"plugged\",\"kind\":\"joystick\",\"index\":1,\"name\":\"Pad\","
        "\"counts\":{\"axes\":2,\"buttons\":2,\"povs\":0}}\n";
    const std::string lines = "{\"t\":0.5,\"event\":\"start\"}\n" + axis("1", "5") + plugged +
                              "{\"t\":3,\"event\":\"end\"}\n";
    const struct {
        int version;
        std::string lines;
        std::vector<std::string> heard;
        const char* fault;
    } cases[] = {
        {3,
         lines,
         {"described 1 v3", "started 0.5", "change 1 of 1", "change 2 of 2", "ended 3"},
         ""},
        {2,
         lines,
         {"described 1 v2", "started -1", "change 1 of 1", "change 2 of 2", "ended -1"},
         ""},
        // Cut by Ctrl+C: no start line, no end line.
        {3, axis("1", "5"), {"described 1 v3", "started -1", "change 1 of 1", "ended -1"}, ""},
        {3,
         lines.substr(0, lines.rfind("{\"t\":3")) + axis("1", "5"),
         {"described 1 v3", "started 0.5", "change 1 of 1", "change 2 of 2"},
         ":5: the time goes backwards: 1.000 after 2.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines + " v" + std::to_string(c.version));
        std::string path = written("sink", c.lines, c.version);
        Heard heard;
        std::string error;
        EXPECT_EQ(rec::readRecording(path, &heard, &error), *c.fault == '\0') << error;
        EXPECT_EQ(heard.calls, c.heard);
        if (*c.fault != '\0') {
            // Here the error is compared to its last character, not just by its beginning.
            EXPECT_EQ(error, path + c.fault);
        }
        // The other overload, which fills a Recording, must agree with the sink on whether the
        // same file is good.
        Recording whole;
        EXPECT_EQ(rec::readRecording(path, &whole, &error), *c.fault == '\0') << error;
        remove(path.c_str());
    }
    // The whole file's reader keeps the same times.
    Recording whole;
    // The version is left at its default of 3, the one whose start and end times are read.
    std::string error, path = written("times", lines);
    ASSERT_TRUE(rec::readRecording(path, &whole, &error)) << error;
    EXPECT_EQ(whole.version, 3);
    EXPECT_EQ(whole.start, 0.5);
    EXPECT_EQ(whole.end, 3);
    ASSERT_EQ(whole.devices.size(), 2u);
    // The only axis that changes is X, so one is used although the joystick has two.
    EXPECT_EQ(whole.devices[0].axesUsed, 1u);
    // Pad came by its plug and not by the description, which is what atStart tells apart.
    EXPECT_FALSE(whole.devices[1].atStart);
    remove(path.c_str());
}

// A page of the analysis that carries its recording: read as the recording,
// its lines numbered as the page's, each "<\/" read back as "</"; a page
// without the block, or cut inside it, refused by line.
TEST(RecordingReaderTest, ReadsTheRecordingAPageCarries) {
    // The name is written with "<\/" because a plain "</script" inside the recording would end the
    // HTML script element early. To JSON the escape means the same slash, so the name is a</b
    // either way.
    const std::string description =
        "{\"event\":\"recording\",\"recordingVersion\":3,\"devices\":[{\"kind\":\"joystick\","
        "\"index\":0,\"name\":\"a<\\/b\",\"counts\":{\"axes\":2,\"buttons\":4,\"povs\":1}}]}\n";
    const std::string recording =
        description + kStart + axis("1", "-7") + "{\"t\":2,\"event\":\"end\"}\n";
    const std::string before =
        "\xEF\xBB\xBF  \n<!DOCTYPE html>\n<html><body><p>{\"not\":\"read\"}</p>\n" +
        std::string(rec::kPageRecordingBegin) + "\n";
    const std::string after = std::string(rec::kPageRecordingEnd) + "\n</body></html>\n";
    // In the column case the bad x is the 33rd character once both "<\/" have been shortened;
    // counted in the page itself it would be the 35th. A marker followed by a blank is not taken
    // for the marker, so the reader goes through to the page's last line, the 10th, before it
    // gives up.
    const struct {
        const char* name;
        std::string text;
        const char* fault;
    } cases[] = {
        {"page", before + recording + after, ""},
        {"page-crlf-no-last-newline", before + recording + rec::kPageRecordingEnd + "\r", ""},
        {"page-bad-line", before + description + kStart + axis("1", "40000") + after,
         ":7: \"value\" needs a whole number from -32768 to 32767"},
        {"page-cut", before + recording,
         ":8: the page's recording ends without its end: no line </script>"},
        {"page-cut-in-a-line", before + description + kStart + "{\"t\":1,\"ev",
         ":7: not JSON at column 11: "},
        {"page-without-recording", "<html><body>nothing</body></html>\n",
         ":1: a page without its recording: no line <script"},
        {"page-empty-block", before + after, ":5: the page's recording is empty"},
        // Columns of the line as the recording holds it, each "<\/" read as "</".
        {"page-column", before + "{\"event\":\"recording\",\"n\":\"<\\/<\\/\",x}\n" + after,
         ":5: not JSON at column 33: "},
        {"page-marker-indented", before.substr(0, before.size() - 1) + " \n" + recording + after,
         ":10: a page without its recording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 0, as the page brings its own description.
        std::string path = written(c.name, c.text, 0);
        Recording read;
        std::string error;
        bool good = rec::readRecording(path, &read, &error);
        Heard heard;
        std::string sinkError;
        // Both overloads read the page, and they must agree on the result and on the error's exact
        // words.
        EXPECT_EQ(rec::readRecording(path, &heard, &sinkError), good);
        EXPECT_EQ(sinkError, error);
        if (*c.fault != '\0') {
            EXPECT_FALSE(good);
            EXPECT_EQ(error.find(path + c.fault), 0u) << error;
        } else {
            ASSERT_TRUE(good) << error;
            ASSERT_EQ(read.devices.size(), 1u);
            // Proves that the slash was restored in the name.
            EXPECT_EQ(read.devices[0].name, "a</b");
            ASSERT_EQ(read.changes.size(), 1u);
            EXPECT_EQ(read.changes[0].value, -7);
            EXPECT_EQ(read.end, 2);
        }
        remove(path.c_str());
    }
}

// The fast path reads a line exactly as the full parser would: the same
// members and numbers to the bit, or it leaves the line to the parser.
TEST(RecordingReaderTest, FastPathReadsAsTheFullParser) {
    // Chosen round the limits of a double: 10 to the 22nd is the largest power of ten it holds
    // exactly, and 9007199254740993 is 2 to the 53rd plus 1, the first whole number it cannot
    // hold. Forms such as 01, 1., .5, +1 and 1e are not JSON, and both parsers have to refuse
    // them.
    std::vector<std::string> numbers = {"0",
                                        "-0",
                                        "-0.0",
                                        "1",
                                        "-1",
                                        "0.5",
                                        "1.000",
                                        "123456789012345",
                                        "1234567890123456",
                                        "0.001",
                                        "1e3",
                                        "1E-3",
                                        "2.5e+2",
                                        "1e22",
                                        "1e23",
                                        "1e-22",
                                        "1e-23",
                                        "0.1",
                                        "0.3",
                                        "3.0030",
                                        "1000000",
                                        "1000000.001",
                                        "-32768",
                                        "32767",
                                        "1.7976931348623157e308",
                                        "4.9e-324",
                                        "12345.678901234567",
                                        "0.000000000000000000000001",
                                        "00",
                                        "01",
                                        "1.",
                                        ".5",
                                        "+1",
                                        "1e",
                                        "1e+",
                                        "-",
                                        "1.5e0007",
                                        "9007199254740993",
                                        "5e-1"};
    // Times as the probe writes them, and others; with 16 and 17 digits, more
    // than a double holds exactly.
    for (int k = 0; k < 2000; ++k) {
        // The four formats take turns with k, so k = 1 is written by %.6g as 1.23557.
        const char* formats[] = {"%.3f", "%.6g", "%.16g", "%.17g"};
        char text[40];
        snprintf(text, sizeof text, formats[k % 4], k * 1.2345678 + k * k * 0.001);
        numbers.push_back(text);
    }
    // Every millisecond of the first 100 s as the probe writes it, and
    // numbers of 6 to 15 digits: where a double rounding would show (the
    // x87 rounds to 64 bits first).
    for (int ms = 0; ms < 100000; ++ms) {
        char text[40];
        // Padded to three digits so that 12045 ms becomes 12.045 and not 12.45.
        snprintf(text, sizeof text, "%d.%03d", ms / 1000, ms % 1000);
        numbers.push_back(text);
        // The precision runs from 3 to 14 decimals with ms: for ms = 1 it is 4 and the number
        // 38.7000. The longest has 7 digits before the point, well within the buffer.
        snprintf(text, sizeof text, "%.*f", 3 + ms % 12, ms * 37.7 + ms % 7);
        numbers.push_back(text);
    }
    for (const std::string& n : numbers) {
        SCOPED_TRACE(n);
        std::string line = "{\"t\":" + n + ", \"event\":\"axis\"}";
        rec::LineFields fields;
        std::string why;
        bool fast = fields.parse(line, &why);
        // The last argument turns exceptions off; bad JSON then gives a discarded value, which
        // serves as the verdict to compare with.
        nlohmann::json tree = nlohmann::json::parse(line, nullptr, false);
        // Taking a line the full parser refuses is as much a failure as refusing one it takes.
        ASSERT_EQ(fast, !tree.is_discarded()) << why;
        if (!fast) continue;
        ASSERT_TRUE(fields.isNumber("t"));
        double mine = fields.number("t"), theirs = tree["t"].get<double>();
        // The bytes are compared because == holds 0 and -0 to be equal. The library reads -0 as a
        // whole number and so gives plain 0, but -0.0 as a negative zero, and the fast path has to
        // follow it in both.
        EXPECT_EQ(memcmp(&mine, &theirs, sizeof mine), 0) << mine << " " << theirs;
        EXPECT_EQ(fields.text("event"), "axis");
    }
    // Lines of other shapes, good and bad, alike in both.
    const char* lines[] = {"{}",
                           " { } ",
                           "{\"a\":1,\"a\":2}",
                           "{\"a\":\"\\u0041\"}",
                           "{\"a\":\"\xC3\x89\"}",
                           "{\"a\":\"\xC3\"}",
                           "{\"a\":\"\t\"}",
                           "{\"a\":true}",
                           "{\"a\":[1]}",
                           "{\"a\":1,}",
                           "{\"a\" 1}",
                           "{\"a\":1}x",
                           "{\"a\":1}{}",
                           "[1]",
                           "\"a\"",
                           "{\"a\":1",
                           "{\"a\":\"b}",
                           "{\"\":0}",
                           "{\"a\":-}",
                           "{\"a\":\"\x7F\"}"};
    // Among the lines above, a raw tab and a lone C3 byte make a string bad while 7F does not, and
    // a list or a bare string is good JSON without being an object. Of two members with one name
    // the library keeps the last, so "a" must be 2.
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        rec::LineFields fields;
        std::string why;
        nlohmann::json tree = nlohmann::json::parse(line, nullptr, false);
        ASSERT_EQ(fields.parse(line, &why), !tree.is_discarded()) << why;
        if (tree.is_discarded()) continue;
        EXPECT_EQ(fields.isObject(), tree.is_object());
        // A list or a string has no members to look up by name.
        if (!tree.is_object()) continue;
        // Goes by the full parser's members. A value such as true or a list must be reported as
        // neither number nor string, which the two checks below cover.
        for (auto m = tree.begin(); m != tree.end(); ++m) {
            EXPECT_EQ(fields.isNumber(m.key().c_str()), m->is_number());
            EXPECT_EQ(fields.isString(m.key().c_str()), m->is_string());
            if (m->is_number()) {
                EXPECT_EQ(fields.number(m.key().c_str()), m->get<double>());
            }
            if (m->is_string()) {
                EXPECT_EQ(fields.text(m.key().c_str()), m->get<std::string>());
            }
        }
    }
}

}  // namespace
