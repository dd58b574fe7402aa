// voveved-probe analyse on recordings with one fault planted each: every
// fault is named, with its threshold, and nothing else; the clean one is
// named clean. The JSON and the pages they give are kept in
// bin/analysis-pages for the schema's and the browser's checks.
#include <direct.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "command/probe.h"
#include "measures/findings.h"
#include "planted_recordings.h"
#include "recording/recording.h"

namespace {

// The path is relative, so the pages land under the directory the tests are started from.
const char kPages[] = "analysis-pages";

std::string pagePath(const std::string& name, const char* suffix) {
    return std::string(kPages) + "/" + name + suffix;
}

std::vector<std::string> kindsOf(const std::vector<measures::Finding>& findings) {
    std::vector<std::string> kinds;
    for (const measures::Finding& f : findings) kinds.push_back(f.kind);
    return kinds;
}

Analysis analyseFile(const std::string& path, const DeviceFilter& filter = DeviceFilter()) {
    Analysis analysis;
    std::string error;
    EXPECT_TRUE(analyseFile(path, filter, true, &analysis, &error)) << error;
    return analysis;
}

// Binary mode keeps the line ends as the probe gave them. The assertion leaves only this function:
// the calling test goes on, though it is marked as failed.
void keep(const std::string& name, const std::string& text) {
    FILE* file = fopen(pagePath(name, "").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// Runs the probe inside this process, with string streams in place of its output and errors. Both
// strings are replaced on each call, so their checks have to come before the next call that shares
// them.
int probe(const std::vector<std::string>& args, std::string* out, std::string* err) {
    std::ostringstream o, e;
    int exit = runProbe(args, o, e);
    *out = o.str();
    *err = e.str();
    return exit;
}

// The clean recording with line in place of its end line; its path.
std::string endingIn(const std::string& name, const std::string& line) {
    std::string path = pagePath(name, ".jsonl");
    EXPECT_TRUE(writePlantedRecording("clean", path));
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    text.erase(text.rfind("{\"t\""));
    keep(name + ".jsonl", text + line + "\n");
    return path;
}

class Planted : public testing::Test {
protected:
    // Runs once, before the first Planted test. The result is ignored because _mkdir also fails
    // when the directory is left from an earlier run.
    static void SetUpTestSuite() { _mkdir(kPages); }
};

TEST_F(Planted, EachFaultIsNamedWithItsThresholdAndTheCleanOneHasNone) {
    for (const PlantedFault& fault : plantedFaults()) {
        SCOPED_TRACE(fault.name);
        std::string recording = pagePath(fault.name, ".jsonl");
        ASSERT_TRUE(writePlantedRecording(fault.name, recording));
        Analysis a = analyseFile(recording);
        // The recording's header lists joystick, keyboard and mouse in that order, which is why
        // index 0 is the stick.
        ASSERT_EQ(a.devices.size(), 3u);
        const std::vector<measures::Finding>& found = a.devices[0].joystick.findings;
        // The kinds are compared as a list, so order and repeats count: reach80 must give reach
        // twice, and clean must give nothing.
        EXPECT_EQ(kindsOf(found), fault.findings);
        if (!found.empty()) {
            EXPECT_NE(found[0].message.find(fault.says), std::string::npos) << found[0].message;
        }
        std::string out, err;
        EXPECT_EQ(
            probe({"analyse", recording, "--html", pagePath(fault.name, ".html")}, &out, &err), 0)
            << err;
        // The text report comes out even when a page is asked for, and must hold the first
        // finding's message word for word.
        EXPECT_NE(out.find(found.empty() ? "findings: none, clean" : found[0].message.c_str()),
                  std::string::npos)
            << out;
        // This run replaces the text in out with JSON. It is asserted, unlike the run above, so
        // that the output of a failed run is not kept.
        ASSERT_EQ(probe({"analyse", recording, "--json"}, &out, &err), 0) << err;
        keep(std::string(fault.name) + ".json", out);
    }
}

// The docs' sample recording, copied beside the others for the browser's
// check, and the page docs/ shows of it.
TEST_F(Planted, TheSampleRecordingGivesItsPage) {
    std::ifstream sample(VOVEVED_SAMPLE_RECORDING, std::ios::binary);
    ASSERT_TRUE(sample);
    std::string recording = pagePath("sample", ".jsonl");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // copy before the probe opens it.
    std::ofstream(recording, std::ios::binary) << sample.rdbuf();
    std::string out, err;
    ASSERT_EQ(probe({"analyse", recording, "--html", pagePath("sample", ".html")}, &out, &err), 0)
        << err;
    ASSERT_EQ(probe({"analyse", recording, "--json"}, &out, &err), 0) << err;
    keep("sample.json", out);
}

// A second POV that never moves, and two minutes of the first going round
// (each direction entered 11 times): the page lists the still one rather
// than drawing it, and shows two-digit counts whole (the browser checks).
TEST_F(Planted, APovThatNeverMovedIsListedNotDrawn) {
    std::string recording = pagePath("stillPov", ".jsonl");
    ASSERT_TRUE(writePlantedRecording("clean", recording, 121));
    std::ifstream in(recording, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::string file = text.str();
    size_t at = file.find("\"povs\":1}");
    ASSERT_NE(at, std::string::npos);
    file.replace(at, 9, "\"povs\":2}");
    std::ofstream(recording, std::ios::binary) << file;
    std::string out, err;
    ASSERT_EQ(probe({"analyse", recording, "--html", pagePath("stillPov", ".html")}, &out, &err), 0)
        << err;
    ASSERT_EQ(probe({"analyse", recording, "--json"}, &out, &err), 0) << err;
    keep("stillPov.json", out);
}

// The keyboard and the mouse beside the stick: counts only, never which keys.
TEST_F(Planted, KeyboardAndMouseGiveCounts) {
    std::string recording = pagePath("clean", ".jsonl");
    ASSERT_TRUE(writePlantedRecording("clean", recording));
    Analysis a = analyseFile(recording);
    ASSERT_EQ(a.devices.size(), 3u);
    // One key goes down at 9.0 and 9.4 s and another at 9.2 s: three presses of two keys.
    EXPECT_EQ(a.devices[1].keyboard.presses, 3);
    EXPECT_EQ(a.devices[1].keyboard.distinctKeys, 2);
    EXPECT_EQ(a.devices[2].mouse.dx, 30);
    EXPECT_EQ(a.devices[2].mouse.dy, -20);
    EXPECT_EQ(a.devices[2].mouse.wheel, 120);
    std::string out, err;
    ASSERT_EQ(probe({"analyse", recording}, &out, &err), 0);
    EXPECT_NE(out.find("3 key presses of 2 keys"), std::string::npos) << out;
    EXPECT_EQ(out.find("\"A\""), std::string::npos) << out;
}

TEST_F(Planted, ArgumentsAreCheckedAndHelpNamesAnalyse) {
    std::string recording = pagePath("drift", ".jsonl");
    ASSERT_TRUE(writePlantedRecording("drift", recording));
    std::string out, err;
    ASSERT_EQ(probe({"analyse", recording, "--device", "mouse:0"}, &out, &err), 0) << err;
    // The filter must drop the stick altogether, although it is the device with the fault.
    EXPECT_EQ(out.find("joystick"), std::string::npos) << out;
    EXPECT_NE(out.find("mouse 0 \"Planted Mouse\""), std::string::npos) << out;
    EXPECT_EQ(probe({"analyse", recording, "--device", "joystick:1"}, &out, &err), 2);
    EXPECT_NE(err.find("the recording holds no joystick 1"), std::string::npos) << err;
    // With --json the refusal is written to the output as JSON, with the same exit code, and is
    // kept as a sample of that form.
    EXPECT_EQ(probe({"analyse", recording, "--device", "joystick:1", "--json"}, &out, &err), 2);
    EXPECT_NE(out.find("\"exitCode\": 2"), std::string::npos) << out;
    keep("error.json", out);
    EXPECT_EQ(probe({"analyse"}, &out, &err), 2);
    EXPECT_EQ(probe({"analyse", recording, "--seconds", "3"}, &out, &err), 2);
    EXPECT_NE(err.find("unknown option \"--seconds\""), std::string::npos) << err;
    EXPECT_EQ(probe({"analyse", recording, "--html"}, &out, &err), 2);
    EXPECT_NE(err.find("--html needs a value"), std::string::npos) << err;
    ASSERT_EQ(probe({"--help"}, &out, &err), 0);
    EXPECT_NE(out.find("voveved-probe analyse FILE [--json] [--device KIND:INDEX] [--html OUT]"),
              std::string::npos)
        << out;
}

// The reader's complaint, file and line, is what analyse says of a bad file.
TEST_F(Planted, AFaultyRecordingIsRefusedWithItsLine) {
    std::string recording = endingIn("faulty", "{\"t\":1.000, \"event\":\"axis\"}");
    std::string out, err;
    EXPECT_EQ(probe({"analyse", recording}, &out, &err), 2);
    EXPECT_NE(err.find(recording + ":"), std::string::npos) << err;
    EXPECT_NE(err.find("the time goes backwards"), std::string::npos) << err;
    EXPECT_EQ(out, "");
}

// A number past a double's range is a bad line, in text and as the JSON
// error document, never the JSON library's exception.
TEST_F(Planted, ANumberPastADoublesRangeIsABadLine) {
    std::string recording = endingIn("overflow", "{\"t\":1e400, \"event\":\"axis\"}");
    std::string out, err;
    EXPECT_EQ(probe({"analyse", recording}, &out, &err), 2);
    EXPECT_NE(err.find(recording + ":"), std::string::npos) << err;
    EXPECT_NE(err.find(": a number beyond a double's range: '1e400'"), std::string::npos) << err;
    EXPECT_EQ(probe({"analyse", recording, "--json"}, &out, &err), 2);
    EXPECT_NE(out.find("a number beyond a double's range"), std::string::npos) << out;
    EXPECT_NE(out.find("\"error\""), std::string::npos) << out;
}

// A name's control bytes reach the terminal escaped, as the listing shows them.
TEST_F(Planted, ANamesControlBytesArePrintedEscaped) {
    std::string path = pagePath("escaped", ".jsonl");
    keep("escaped.jsonl",
         "{\"event\":\"recording\", \"recordingVersion\":3, \"devices\":[{\"kind\":\"joystick\", "
         "\"index\":0, \"name\":\"Pad\\u001b[2J\\\"x\", \"counts\":{\"axes\":2, \"buttons\":1, "
         "\"povs\":0}}]}\n{\"t\":0, \"event\":\"start\"}\n{\"t\":1, \"event\":\"end\"}\n");
    std::string out, err;
    EXPECT_EQ(probe({"analyse", path}, &out, &err), 0) << err;
    EXPECT_NE(out.find("joystick 0 \"Pad\\x1B[2J\\\"x\"\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

// The live view feeds the measures read by read: drift and noise show once
// the stick has rested a second, before anything ends.
TEST(LiveMeasures, RestShowsOnceTheStickHasRested) {
    measures::JoystickMeasure m;
    measures::Reading r;
    r.axesKnown = 3;
    double t = 0;
    // t is computed from k, not summed, so rounding does not build up. The loop runs a little past
    // kRestSeconds, and its last t is the moment the findings are asked for.
    for (int k = 0; t < measures::kRestSeconds + 0.05; ++k) {
        t = k * 0.01;
        r.t = t;
        // X alternates between 1500 and 2100: the middle, 1800, makes the drift, and the 600
        // between them makes the noise.
        r.axes[0] = 1800 + (k % 2 ? 300 : -300);
        r.axes[1] = 0;
        m.feed(r);
        // The last read or so before the limit goes unchecked, so that rounding at the threshold
        // cannot decide the test.
        if (t < measures::kRestSeconds - 0.01) {
            ASSERT_FALSE(m.rest(0, t).found) << t;
        }
    }
    EXPECT_EQ(kindsOf(measures::findingsOf(m, t)), (std::vector<std::string>{"drift", "noise"}));
    measures::Rest rest = m.rest(0, t);
    EXPECT_NEAR(rest.value, 1800, 10);
    EXPECT_EQ(rest.spread(), 600);
}

}  // namespace
