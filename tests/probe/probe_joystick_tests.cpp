// The shipped probe on virtual HID joysticks that Wine's own DirectInput
// reads: the first reading after opening, and joysticks unplugged, plugged
// back and plugged during a run, in the event stream and the listing.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "background_probe.h"
#include "json_check.h"
#include "json_samples.h"
#include "support/child_process.h"
#include "virtual_joystick.h"

namespace {

bool eventually(const std::function<bool()>& condition, DWORD milliseconds = 10000) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(10)) {
        if (condition()) return true;
    }
    return condition();
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void sendKey(WORD scan, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = scan;
    input.ki.dwFlags = KEYEVENTF_SCANCODE | (up ? KEYEVENTF_KEYUP : 0);
    SendInput(1, &input, sizeof input);
}

class ProbeJoystickTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bus.open(&error)) << error;
        ASSERT_TRUE(bus.unplugAll());
    }
    void TearDown() override { EXPECT_TRUE(bus.unplugAll()); }

    int plug(const char* name, int32_t x = 0, uint32_t reportIntervalMs = 10) {
        vjoy::Controller controller;
        controller.reportIntervalMs = reportIntervalMs;
        controller.product.assign(name, name + strlen(name));
        controller.initial.axes[0] = x;
        int id = bus.plug(controller);
        EXPECT_GE(id, 0);
        return id;
    }

    vjoy::Bus bus;
};

// The listing reads a joystick after its first report: the position it was
// plugged with, not the values before any report (every axis -1).
TEST_F(ProbeJoystickTest, TheListingShowsThePositionOfTheFirstReport) {
    plug("Listed Stick", 1234);
    // DirectInput lists a plugged device a little later.
    std::string out;
    ASSERT_TRUE(eventually([&] {
        return runChild("voveved-probe.exe", &out) == 0 &&
               out.find("Listed Stick") != std::string::npos;
    })) << out;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(runChild("voveved-probe.exe", &out), 0) << out;
        EXPECT_NE(out.find("      axes    X 1234 Y 0 Z 0"), std::string::npos) << out;
        EXPECT_EQ(out.find("unchanged 250 ms after opening"), std::string::npos) << out;
        ASSERT_EQ(runChild("voveved-probe.exe --json", &out), 0) << out;
        Json json;
        std::string error;
        ASSERT_TRUE(parseJson(out, &json, &error)) << error;
        const Json& state = json["joysticks"]["devices"][0]["state"];
        EXPECT_EQ(state["axes"][0].number, 1234) << out;
        EXPECT_TRUE(state["reported"].flag) << out;
        if (run == 0) saveJsonSample("wine-joystick-listing.json", out);
    }
}

// Unplugged and plugged back while watched, then a second joystick plugged,
// while the keyboard stays watched: each coming and going is one line, the
// stream starts from the first report, and the keyboard's keys show once.
TEST_F(ProbeJoystickTest, EventsFollowAReplugAndASecondJoystick) {
    for (bool json : {false, true}) {
        SCOPED_TRACE(json);
        ASSERT_TRUE(bus.unplugAll());
        int id = plug("Probe Stick", 3000);
        std::string listing;
        ASSERT_TRUE(eventually([&] {
            return runChild("voveved-probe.exe", &listing) == 0 &&
                   listing.find("Probe Stick") != std::string::npos;
        })) << listing;
        BackgroundProbe probe(std::string("--events --seconds 20") + (json ? " --json" : ""),
                              "probe-joystick-events.out");
        ASSERT_TRUE(probe.started());
        auto line = [&](const char* text, const char* jsonText) {
            return std::string(json ? jsonText : text);
        };
        ASSERT_TRUE(
            probe.waitFor(line("joystick #0 axis X value 3000", "\"axis\":\"X\", \"value\":3000}")))
            << probe.output();

        ASSERT_TRUE(bus.unplug(id));
        ASSERT_TRUE(probe.waitFor(line("joystick #0 unplugged name \"Probe Stick\"",
                                       "\"event\":\"unplugged\", \"kind\":\"joystick\", "
                                       "\"index\":0, \"name\":\"Probe Stick\"}")))
            << probe.output();

        DWORD plugged = GetTickCount();
        id = plug("Probe Stick", -5000);
        ASSERT_TRUE(probe.waitFor(line(
            "joystick #0 plugged name \"Probe Stick\" open 0 kInputOk",
            "\"event\":\"plugged\", \"kind\":\"joystick\", \"index\":0, \"name\":\"Probe Stick\"")))
            << probe.output();
        ASSERT_TRUE(probe.waitFor(
            line("joystick #0 axis X value -5000", "\"axis\":\"X\", \"value\":-5000}")))
            << probe.output();
        DWORD firstEvent = GetTickCount() - plugged;

        plug("Second Stick");
        // DirectInput's order, and with it the indices, need not follow the plugging.
        ASSERT_TRUE(probe.waitFor(line("plugged name \"Second Stick\" open 0 kInputOk",
                                       "\"name\":\"Second Stick\", \"open\":{\"status\":0,")))
            << probe.output();
        sendKey(0x10, false);  // Q
        Sleep(100);
        sendKey(0x10, true);
        ASSERT_TRUE(probe.waitFor(
            line("keyboard #0 keyUp key Q", "\"event\":\"keyUp\", \"kind\":\"keyboard\"")))
            << probe.output();
        printf("replug to its first event: %lu ms\n", firstEvent);

        std::string out = probe.output();
        EXPECT_EQ(count(out, line("unplugged", "\"event\":\"unplugged\"")), 1u) << out;
        EXPECT_EQ(count(out, line(" plugged ", "\"event\":\"plugged\"")), 2u) << out;
        EXPECT_EQ(count(out, line("keyboard #0 keyDown", "\"event\":\"keyDown\"")), 1u) << out;
        EXPECT_EQ(count(out, line("value -1\n", "\"value\":-1}")), 0u)
            << "a reading before the first report\n"
            << out;
        if (json) saveJsonSample("wine-replug.jsonl", out);
    }
}

// A joystick that reports only on a change sends nothing while it stays
// still: the listing says that its reading did not change, and the event
// stream writes nothing until it moves, then its real position.
TEST_F(ProbeJoystickTest, AJoystickThatReportsOnlyOnAChange) {
    int id = plug("Quiet Stick", 1234, 0);
    std::string out;
    ASSERT_TRUE(eventually([&] {
        return runChild("voveved-probe.exe", &out) == 0 &&
               out.find("Quiet Stick") != std::string::npos;
    })) << out;
    EXPECT_NE(
        out.find("      unchanged 250 ms after opening: the device may not have reported yet"),
        std::string::npos)
        << out;

    BackgroundProbe probe("--events --device joystick:0 --seconds 20", "probe-quiet-events.out");
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.waitFor("openDevice(0, 0) -> 0 kInputOk")) << probe.output();
    Sleep(500);
    vjoy::JoystickInput moved;
    moved.axes[0] = -2000;
    ASSERT_TRUE(bus.setInput(id, moved));
    ASSERT_TRUE(probe.waitFor("joystick #0 axis X value -2000")) << probe.output();
    std::string events = probe.output();
    EXPECT_EQ(count(events, "value -1\n"), 0u) << "a reading before the first report\n" << events;
}

// The events of one JSON stream, by name: what each line said of which joystick.
struct StreamSays {
    std::vector<std::pair<std::string, std::string>> replugs;  // event, name
    int moreThanKept = 0;
    double listedBeyond = 0;

    explicit StreamSays(const std::string& out) {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            Json json;
            std::string error;
            if (!parseJson(line, &json, &error)) continue;  // the line being written
            const std::string& event = json["event"].text;
            if (event == "plugged" || event == "unplugged") {
                replugs.emplace_back(event, json["name"].text);
            } else if (event == "moreThanKept") {
                ++moreThanKept;
                listedBeyond = json["listed"].number;
                EXPECT_EQ(json["kind"].text, "joystick") << line;
                EXPECT_EQ(json["kept"].number, 8) << line;
            }
        }
    }
    // The event stream's last word on the joystick, or "".
    std::string last(const std::string& name) const {
        std::string said;
        for (const auto& replug : replugs) {
            if (replug.second == name) said = replug.first;
        }
        return said;
    }
    size_t count(const std::string& event, const std::string& name) const {
        return std::count(replugs.begin(), replugs.end(), std::make_pair(event, name));
    }
};

// Twelve joysticks plugged one a second while the stream runs, then some of
// them unplugged: the probe follows 8 of them and says once that more are
// plugged; it reports the unplug of each it followed and of no other.
TEST_F(ProbeJoystickTest, BeyondEightJoysticksOnlyRealUnplugsAreReported) {
    BackgroundProbe probe("--events --json --seconds 55", "probe-twelve-events.out");
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.waitFor("\"event\":\"start\"")) << probe.output();
    std::vector<std::string> names;
    std::vector<int> ids;
    for (int i = 1; i <= 12; ++i) {
        names.push_back("Twelve " + std::to_string(i));
        ids.push_back(plug(names.back().c_str()));
        ASSERT_GE(ids.back(), 0);
        Sleep(1000);  // the pace of the plugs, not a wait for the probe
    }
    auto followedNow = [&](const StreamSays& says) {
        return std::count_if(names.begin(), names.end(),
                             [&](const std::string& name) { return says.last(name) == "plugged"; });
    };
    ASSERT_TRUE(eventually(
        [&] {
            StreamSays says(probe.output());
            return says.moreThanKept == 1 && followedNow(says) == 8;
        },
        15000))
        << "8 joysticks followed and a moreThanKept line\n"
        << probe.output();

    std::vector<bool> plugged(names.size(), true);
    auto noFalseUnplug = [&](const StreamSays& says) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (plugged[i]) {
                EXPECT_EQ(says.count("unplugged", names[i]), 0u) << names[i];
            }
        }
    };
    StreamSays before(probe.output());
    noFalseUnplug(before);
    EXPECT_GT(before.listedBeyond, 8);
    std::vector<size_t> followed, beyond;
    for (size_t i = 0; i < names.size(); ++i) {
        (before.last(names[i]) == "plugged" ? followed : beyond).push_back(i);
    }
    ASSERT_EQ(followed.size(), 8u) << probe.output();

    // Two followed and one beyond them go, then one more followed, which the
    // setup after the first unplugs may no longer keep.
    for (size_t i : {followed[0], beyond[0], followed[1], followed.back()}) {
        ASSERT_TRUE(bus.unplug(ids[i]));
        plugged[i] = false;
        Sleep(1000);
    }
    for (size_t i : {followed[0], followed[1], followed.back()}) {
        ASSERT_TRUE(probe.waitFor("\"name\":\"" + names[i] + "\"}", 15000))
            << "an unplugged line for " << names[i] << "\n"
            << probe.output();
    }
    std::string out = probe.output();
    StreamSays after(out);
    noFalseUnplug(after);
    for (size_t i : {followed[0], followed[1], followed.back()}) {
        EXPECT_EQ(after.count("unplugged", names[i]), 1u) << names[i] << "\n" << out;
    }
    EXPECT_EQ(after.count("unplugged", names[beyond[0]]), 0u) << "never followed\n" << out;
    EXPECT_EQ(after.moreThanKept, 1) << out;
    saveJsonSample("wine-twelve.jsonl", out.substr(0, out.rfind('\n') + 1));
}

}  // namespace
