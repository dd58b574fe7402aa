// The live view's sticks: what it reads fed to the measures (times given,
// not taken from a clock), and the box and lines it draws of them.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "live/stick_view.h"
#include "live/view_measure.h"
#include "measures/findings.h"

namespace {

constexpr double kRadian = 3.141592653589793 / 180;  // one degree

struct StickFixture {
    WatchedDevice device{kDeviceJoystick, {}};
    DeviceView view;

    StickFixture() {
        strcpy(device.info.name.bytes, "Stick");
        device.info.axes = 6;
        device.info.buttons = 12;
        device.info.povs = 1;
        view.device = &device;
    }
    // Reads of x, y at 30 a second from t for seconds; y shakes by noise each
    // way, read to read.
    double hold(double t, double seconds, int x, int y, int noise = 0) {
        for (int i = 0; i < seconds * 30; ++i, t += 1.0 / 30)
            read(t, x, y + (i % 2 ? noise : -noise));
        return t;
    }
    void read(double t, int x, int y) {
        view.reading.joystick.axes[0] = x;
        view.reading.joystick.axes[1] = y;
        measureView(view, t);
    }
    // The stick pushed round its edge, a circle or a square, from t.
    double pushRound(double t, bool square) {
        for (int i = 0; i < 360; i += 3, t += 1.0 / 30) {
            double c = cos(i * kRadian), s = sin(i * kRadian);
            double scale = square ? 1 / std::max(fabs(c), fabs(s)) : 1;
            read(t, static_cast<int>(std::min(32767.0, std::max(-32768.0, 32767 * c * scale))),
                 static_cast<int>(std::min(32767.0, std::max(-32768.0, 32767 * s * scale))));
        }
        return t;
    }
    std::string text(int width = 80) const {
        std::string joined;
        for (const StickWords& part : stickWords(view, width)) {
            for (const std::string& line : part.lines) joined += line + "\n";
        }
        return joined;
    }
    std::string finding(const char* kind, const char* control) const {
        for (const measures::Finding& f :
             measures::findingsOf(view.measure, view.measure.lastRead())) {
            if (f.kind == kind && f.control == control) return f.message;
        }
        return "";
    }
};

// Drift and noise show once the stick has rested, in the findings' words;
// a joystick that has not reported yet reads what it read before, which is
// no rest of the stick.
TEST(StickView, DriftAndNoiseShowOnceTheStickHasRested) {
    StickFixture f;
    f.device.awaitingReport = true;
    double t = f.hold(0, 2, 0, 0);
    EXPECT_EQ(f.view.measure.reads().reads(), 0);
    std::string waiting = f.text(200);
    EXPECT_NE(waiting.find("  X/Y: leave the stick alone for 1 s to measure its rest"),
              std::string::npos)
        << waiting;
    EXPECT_EQ(waiting.find("rests at"), std::string::npos) << waiting;

    t = f.hold(t, 0.9, 1800, 0, 300);
    EXPECT_EQ(f.text(200).find("rests at"), std::string::npos) << "under a second";
    f.hold(t, 0.6, 1800, 0, 300);
    std::string rested = f.text(200);
    EXPECT_NE(rested.find(
                  "\n    drift: X rests at 1800, 5.5 % of half its range off centre, beyond 2 %\n"),
              std::string::npos)
        << rested;
    std::string noise = f.finding("noise", "Y");
    ASSERT_NE(noise, "");
    EXPECT_NE(rested.find("\n    " + noise + "\n"), std::string::npos) << rested;
    EXPECT_EQ(rested.find("leave the stick alone"), std::string::npos) << rested;
    // Rx/Ry, never moved, rest at the centre.
    EXPECT_NE(rested.find("    Rx rests at 0, 0.0 % of half its range (drift beyond 2 %), "
                          "shaking by 0.0 % each way (noise beyond 0.5 %)\n"),
              std::string::npos)
        << rested;
    // Wrapped to a narrow window between words, indented, a figure kept
    // with its unit.
    for (int width = 30; width <= 60; ++width) {
        for (const StickWords& part : stickWords(f.view, width)) {
            for (const std::string& line : part.lines) {
                EXPECT_LE(line.size(), static_cast<size_t>(width)) << line;
                EXPECT_EQ(line.rfind("  ", 0), 0u) << line;
                EXPECT_NE(line.back(), ' ') << line;
                EXPECT_NE(line.find_first_not_of(' '), line.find('%')) << line;
            }
        }
    }
}

// An unplug ends the rest under way: the stick plugged back rests afresh.
TEST(StickView, AnUnplugEndsTheRest) {
    StickFixture f;
    double t = f.hold(0, 0.8, 1800, 0);
    f.device.present = false;
    measureView(f.view, t);
    f.device.present = true;
    f.hold(t + 2, 0.5, 1800, 0);
    EXPECT_EQ(f.text(200).find("rests at"), std::string::npos) << f.text(200);
    ASSERT_EQ(f.view.measure.outages().size(), 1u);
    EXPECT_TRUE(f.view.measure.outages()[0].ended);
}

// The view shows the rest under way, not the longest: let go at a new place
// (moved round, or stepped there), the stick rests there once it has for a
// second, however long it rested before, and says nothing of the rest before
// meanwhile; a step is no noise.
TEST(StickView, TheRestShownIsTheOneUnderWay) {
    for (bool step : {false, true}) {
        SCOPED_TRACE(step ? "stepped" : "pushed round");
        StickFixture f;
        double t = f.hold(0, 5, 0, 0, 20);
        if (!step) t = f.pushRound(t, false);
        t = f.hold(t, 0.5, 1800, 0, 20);
        std::string moved = f.text(200);
        EXPECT_EQ(moved.find("rests at"), std::string::npos) << moved;
        EXPECT_NE(moved.find("  X/Y: leave the stick alone for 1 s"), std::string::npos) << moved;
        f.hold(t, 0.7, 1800, 0, 20);
        std::string text = f.text(200);
        EXPECT_NE(
            text.find(
                "\n    drift: X rests at 1800, 5.5 % of half its range off centre, beyond 2 %\n"),
            std::string::npos)
            << text;
        EXPECT_EQ(text.find("shakes"), std::string::npos) << text;
    }
}

// A rest's words (its value, drift, noise) are on only while the stick
// rests: gone from the first reads that move it on, back a second after it
// is let go; a jolt that comes back at once is part of the rest.
TEST(StickView, ARestsWordsShowOnlyWhileTheStickRests) {
    const struct {
        const char* what;
        void (*after)(StickFixture&, double);  // from a rest of 2 s at 1800, noisy
        bool shown;
    } cases[] = {
        {"left alone", [](StickFixture& f, double t) { f.hold(t, 0.5, 1800, 0, 600); }, true},
        {"swept round", [](StickFixture& f, double t) { f.pushRound(t, false); }, false},
        {"swept half round",
         [](StickFixture& f, double t) {
             for (int i = 0; i < 180; i += 6, t += 1.0 / 30)
                 f.read(t, static_cast<int>(32767 * cos(i * kRadian)),
                        static_cast<int>(32767 * sin(i * kRadian)));
         },
         false},
        {"swept round and let go",
         [](StickFixture& f, double t) { f.hold(f.pushRound(t, false), 1.2, 1800, 0, 600); }, true},
        {"jolted once", [](StickFixture& f, double t) { f.read(t, 3300, 600); }, true},
        // Not yet a step: the words do not blink off while the measure waits.
        {"jolted for two reads",
         [](StickFixture& f, double t) {
             f.read(t, 3300, 600);
             f.read(t + 1.0 / 30, 3300, -600);
         },
         true},
        {"jolted and back",
         [](StickFixture& f, double t) {
             f.read(t, 3300, 600);
             f.read(t + 1.0 / 30, 1800, -600);
         },
         true},
        {"stepped and left there", [](StickFixture& f, double t) { f.hold(t, 0.5, 3300, 0); },
         false},
        {"pushed and held", [](StickFixture& f, double t) { f.hold(t, 0.3, 32767, 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StickFixture f;
        double t = f.hold(0, 2, 1800, 0, 600);
        std::string rested = f.text(200);
        ASSERT_NE(rested.find("    drift: X rests at 1800"), std::string::npos) << rested;
        std::string noise = f.finding("noise", "Y");
        ASSERT_NE(noise, "");
        ASSERT_NE(rested.find(noise), std::string::npos) << rested;
        c.after(f, t);
        std::string text = f.text(200);
        EXPECT_EQ(text.find("    drift: X rests at") != std::string::npos, c.shown) << text;
        EXPECT_EQ(text.find("    noise: Y ") != std::string::npos, c.shown) << text;
        EXPECT_EQ(text.find("  X/Y: leave the stick alone for 1 s") != std::string::npos, !c.shown)
            << text;
    }
}

TEST(StickView, TheGateLineAsksToPushRoundThenNamesItsShape) {
    const struct {
        const char* what;
        int turns;  // 0: pushed right only
        bool square;
        std::string line;  // "": the finding's message
    } cases[] = {
        {"pushed right", 0, false,
         "  X/Y: move the stick round its edge; its gate reached 2 of 32 directions\n"},
        {"round", 1, false, "  X/Y has a round gate: its least radius is 1.00 of its greatest"},
        {"square", 1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StickFixture f;
        double t = f.hold(0, 0.2, 0, 0);
        if (c.turns == 0) {
            f.hold(t, 0.2, 32767, 0);
            f.hold(t + 0.2, 0.2, 32767, -300);
        } else {
            f.pushRound(t, c.square);
        }
        std::string text = f.text(400);
        std::string line = c.line.empty() ? "  " + f.finding("squareGate", "X/Y") + "\n" : c.line;
        EXPECT_NE(line, "  \n");
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
}

// The box: the centre marked, +X to the right and +Y (the library's down)
// downward, each direction's furthest point a dot, the stick an @.
TEST(StickView, TheBoxShowsTheDotAndTheGateReached) {
    StickFixture f;
    f.pushRound(0, false);
    const auto& stick = f.view.measure.stick(0);
    std::string box;
    for (const std::string& line : stickBox("X/Y", stick, 32767, 16384, 5)) box += line + "\n";
    EXPECT_EQ(box,
              "+-X/Y-------+\n"
              "|  .. . ..  |\n"
              "|..       ..|\n"
              "|.    +    .|\n"
              "|..       .@|\n"
              "|  .. . ..  |\n"
              "+-----------+\n")
        << box;
}

}  // namespace
