// The recording reader over a table of small recordings (recordings/), each
// showing one thing: a good one read as it says, a bad one refused by its
// line and fault.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
