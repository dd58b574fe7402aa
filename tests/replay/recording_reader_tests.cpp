// The recording reader over a table of small recordings (recordings/), each
// showing one thing: a good one read as it says, a bad one refused by its
// line and fault.
#include <gtest/gtest.h>
#include <stdio.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "recording/line_fields.h"
#include "recording/recording.h"

namespace {

using rec::RecordedChange;
using rec::Recording;

std::string fixture(const char* name) {
    return std::string(VOVEVED_RECORDINGS "/") + name;
}

Recording read(const char* name) {
    Recording recording;
    std::string error;
    EXPECT_TRUE(rec::readRecording(fixture(name), &recording, &error)) << error;
    return recording;
}

TEST(RecordingReaderTest, RefusesEachBadRecordingByItsLineAndFault) {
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
        EXPECT_EQ(error.find(fixture(c.first) + c.second), 0u) << error;
        // Said once: no "not JSON: not JSON".
        EXPECT_EQ(error.find("JSON", error.find("JSON") + 1), std::string::npos) << error;
    }
}

// What a user's hand edit or Ctrl+C leaves is read as the lines say.
TEST(RecordingReaderTest, ReadsWhatCtrlCAndHandEditsLeave) {
    Recording ended = read("good-ended-by-ctrl-c.jsonl");
    ASSERT_EQ(ended.changes.size(), 1u);
    EXPECT_EQ(ended.changes[0].value, 100);

    // A byte order mark, CRLF, blank lines, no last newline; a centred POV.
    Recording edited = read("good-hand-edited.jsonl");
    ASSERT_EQ(edited.devices.size(), 1u);
    EXPECT_EQ(edited.devices[0].name, "Stick");
    ASSERT_EQ(edited.changes.size(), 2u);
    EXPECT_EQ(edited.changes[1].what, RecordedChange::kPov);
    EXPECT_EQ(edited.changes[1].value, -1);
}

TEST(RecordingReaderTest, ReadsEachLimitOfTheFormat) {
    Recording r = read("good-extremes.jsonl");
    ASSERT_EQ(r.changes.size(), 6u);
    EXPECT_EQ(r.changes[0].value, -32768);
    EXPECT_EQ(r.changes[1].value, 32767);
    EXPECT_EQ(r.changes[2].value, -1);
    EXPECT_EQ(r.changes[3].value, 359);
    EXPECT_EQ(r.changes[4].control, 3);
    EXPECT_EQ(r.changes[5].t, rec::kMaxSeconds);
    EXPECT_EQ(r.changes[5].value, 1);  // 1.0 is a whole number
    EXPECT_EQ(r.devices[0].axesUsed, 3u);
    EXPECT_EQ(r.devices[0].buttonsUsed, 4);
}

// A joystick plugged back is the one of its name that went at that index
// first; else the one of its name, now at the new index.
TEST(RecordingReaderTest, MatchesAJoystickPluggedBackAsTheProbeDoes) {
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
    EXPECT_EQ(moved.devices[0].index, 3);
    EXPECT_EQ(moved.changes[2].device, 0u);
    EXPECT_EQ(moved.changes[2].value, -5);
}

TEST(RecordingReaderTest, DecodesNamesInFull) {
    Recording r = read("good-names.jsonl");
    ASSERT_EQ(r.devices.size(), 3u);
    EXPECT_EQ(r.devices[0].name, "Manette \xC3\x89");
    EXPECT_EQ(r.devices[1].name, "a\nb\rc\xC4\x80/");
    ASSERT_EQ(r.changes.size(), 2u);
    EXPECT_EQ(r.changes[1].what, RecordedChange::kGap);
    EXPECT_EQ(r.changes[1].device, rec::kNoDevice);
    EXPECT_DOUBLE_EQ(r.changes[1].seconds, 0.15);
}

// A recording the test writes: the description of one joystick of two
// axes, four buttons and a POV at that version, then the lines given (with
// version 0, the lines alone).
std::string written(const char* name, const std::string& lines, int version = 3) {
    std::string path = std::string("reader-") + name + ".jsonl";
    FILE* file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    std::string text = version == 0 ? lines : "{\"event\":\"recording\",\"recordingVersion\":" + std::to_string(version) +
                       ",\"devices\":[{\"kind\":\"joystick\",\"index\":0,\"name\":\"Stick\","
                       "\"counts\":{\"axes\":2,\"buttons\":4,\"povs\":1}}]}\n" +
                                          lines;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
}

const std::string kStart = "{\"t\":0,\"event\":\"start\"}\n";

std::string axis(const char* t, const char* value) {
    return std::string("{\"t\":") + t +
           ",\"event\":\"axis\",\"kind\":\"joystick\",\"index\":0,\"axis\":\"X\",\"value\":" + value +
           "}\n";
}

std::string pov(const char* value) {
    return std::string(
               "{\"t\":1,\"event\":\"pov\",\"kind\":\"joystick\",\"index\":0,\"pov\":0,\"value\":") +
           value + "}\n";
}

std::string gap(const char* t, const char* seconds) {
    return std::string("{\"t\":") + t + ",\"event\":\"gap\",\"seconds\":" + seconds + "}\n";
}

std::string button(const char* index) {
    return std::string("{\"t\":1,\"event\":\"buttonDown\",\"kind\":\"joystick\",\"index\":") +
           index + ",\"button\":0}\n";
}

struct LineCase {
    const char* name;
    std::string lines;
    const char* fault;  // ":LINE: what" the error goes on with; "" when the lines are good
    int version;
};

// Each check just inside and just outside its bound, and every number and
// byte the JSON library or a faulty reader would let through.
TEST(RecordingReaderTest, ChecksEachLineAtItsBounds) {
    const std::string kBigLine = "{\"t\":1," + std::string((1 << 20) - 100, ' ') + "\"event\":\"gap\",";
    auto padded = [&](size_t length) {
        std::string line = kBigLine + "\"seconds\":1}";
        line.insert(kBigLine.size() - 1, length - line.size(), ' ');
        return line + "\n";
    };
    const LineCase cases[] = {
        {"overflow-t", kStart + axis("1e400", "0"), ":3: a number beyond a double's range: '1e400'", 3},
        {"overflow-value", kStart + axis("1", "-1e400"), ":3: a number beyond a double's range", 3},
        {"overflow-alone", kStart + "1e400\n", ":3: a number beyond a double's range", 3},
        {"overflow-description", "{\"event\":\"recording\",\"recordingVersion\":3e400,\"devices\":[]}\n",
         ":1: a number beyond a double's range", 0},
        {"nan", kStart + axis("1", "NaN"), ":3: not JSON at column ", 3},
        {"infinity", kStart + axis("Infinity", "0"), ":3: not JSON at column ", 3},
        {"minus-infinity", kStart + axis("1", "-Infinity"), ":3: not JSON at column ", 3},
        {"nul-after-object", kStart + axis("1", "0").insert(axis("1", "0").size() - 1, std::string("\0x", 2)),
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
         ":3: a change needs a \"kind\" (joystick, keyboard or mouse) and an \"index\" from 0 to 7", 3},
        {"index-7", kStart + button("7"), ":3: a change of joystick #7, which the recording does not describe",
         3},
        {"axis-minus-32769", kStart + axis("1", "-32769"),
         ":3: \"value\" needs a whole number from -32768 to 32767", 3},
        {"gap-its-time", kStart + gap("0.5", "0.5"), "", 3},
        {"gap-beyond-its-time", kStart + gap("0.5", "0.50001"),
         ":3: a gap's \"seconds\" must be a number above 0, up to \"t\"", 3},
        {"gap-of-0", kStart + gap("0.5", "0"), ":3: a gap's \"seconds\" must be a number above 0, up to \"t\"",
         3},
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
        {"v2-untimed", std::string("{\"event\":\"start\"}\n") + axis("1", "0") + "{\"event\":\"end\"}\n",
         "", 2},
        {"v1-time-not-read", std::string("{\"t\":\"x\",\"event\":\"start\"}\n") + axis("1", "0") +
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
        bool read = rec::readRecording(path, &recording, &error);
        if (*c.fault == '\0') {
            EXPECT_TRUE(read) << error;
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(error.find(path + c.fault), 0u) << error;
        }
        remove(path.c_str());
    }
}

}  // namespace
