// What real controllers do, each as a recording: a healthy one is named
// clean, a faulty one by exactly its fault, whatever the report rate; each
// axis with or without a centre as its habits show. The recordings stay in
// bin/habit-recordings for a look.
#include <ctype.h>
#include <direct.h>
#include <math.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "analysis/text_report.h"
#include "habit_recordings.h"

namespace {

constexpr int kX = 0, kY = 1, kZ = 2, kRx = 3, kRy = 4, kRz = 5, kS0 = 6;
constexpr unsigned kStick = 1u << kX | 1u << kY;

unsigned bit(int axis) {
    return 1u << axis;
}

// A pad checked as a person checks one: at rest, pushed round twice, button
// 0 pressed twice, at rest again; the stick shakes by amplitude at rest.
PadState padCheck(double t, long k, int amplitude) {
    PadState s;
    if (t >= 1.5 && t < 5.5) {
        goRound(&s, t, 1.5, 2, 1);
    } else {
        s.axes[kX] = shake(k, amplitude);
        s.axes[kY] = shake(k + 1, amplitude);
    }
    if ((t >= 2.0 && t < 2.15) || (t >= 3.0 && t < 3.12)) s.buttons |= 1u;
    return s;
}

HabitRecording pad(double rate, double jitterMs, int amplitude = 20) {
    HabitRecording h;
    h.reportsPerSecond = rate;
    h.jitterMs = jitterMs;
    h.at = [amplitude](double t, long k) { return padCheck(t, k, amplitude); };
    return h;
}

// A value between a and b, moved there over [t0, t1].
int ramp(double t, double t0, double t1, int a, int b) {
    if (t <= t0) return a;
    if (t >= t1) return b;
    return a + static_cast<int>((b - a) * (t - t0) / (t1 - t0));
}

// The value an 8-bit axis reports for its raw step.
int eightBit(int step) {
    return step * 257 - 32768;
}

struct Habit {
    const char* name;
    HabitRecording recording;
    std::vector<std::string> findings;  // kinds, in the analysis's order
    const char* says;                   // held by the first finding, or by the text when none
    std::vector<std::string> notes;
    unsigned centres;  // of the axes recorded, those with a centre
};

std::vector<Habit> habits() {
    std::vector<Habit> all;
    auto add = [&](const char* name, HabitRecording h, std::vector<std::string> findings,
                   const char* says, std::vector<std::string> notes = {}) {
        all.push_back({name, std::move(h), std::move(findings), says, std::move(notes), 0});
        all.back().centres = all.back().recording.axesUsed & ~(bit(kS0) | bit(kS0 + 1));
    };

    for (double rate : {1000.0, 125.0, 60.0}) {
        // Reports only on change: at rest a pad's firmware gives the centre
        // exactly; flicks from it and back.
        HabitRecording h = pad(rate, rate == 60 ? 2 : 1, 0);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 0);
            if (t >= 7.0 && t < 7.15) s.axes[kX] = -20000;
            if (t >= 8.0 && t < 8.2) s.axes[kX] = 25000;
            return s;
        };
        add(rate == 1000  ? "a pad at 1000 reports a second"
            : rate == 125 ? "a pad at 125 reports a second"
                          : "a pad at 60 reports a second",
            h, {}, "findings: none, clean",
            rate == 60 ? std::vector<std::string>{"slowReads"} : std::vector<std::string>{});
    }
    {
        HabitRecording h = pad(125, 1);
        h.axesUsed = kStick | bit(kRx) | bit(kRy);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 20);
            // Rx rests at its low end, Ry at its high end; each pressed
            // part-way and held, and once all the way.
            s.axes[kRx] = -32768;
            if (t >= 5.6 && t < 7.2) s.axes[kRx] = -5243 + shake(k, 40);  // 42 % of its travel
            if (t >= 7.6 && t < 7.9) s.axes[kRx] = 32767;
            s.axes[kRy] = 32767;
            if (t >= 8.0 && t < 9.5) s.axes[kRy] = 19660 + shake(k, 40);
            return s;
        };
        add("triggers rest at either end and are held part-way", h, {}, "findings: none, clean");
        all.back().centres = kStick;
    }
    {
        HabitRecording h = pad(125, 1);
        h.axesUsed = kStick | bit(kZ);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 20);
            s.axes[kZ] = shake(k + 2, 20);
            if (t >= 3.0 && t < 3.3) s.axes[kZ] = 32767;
            if (t >= 3.6 && t < 3.9) s.axes[kZ] = -32768;
            if (t >= 6.0 && t < 7.2) s.axes[kZ] = 13000 + shake(k, 60);
            return s;
        };
        add("both triggers on one axis", h, {}, "findings: none, clean");
    }
    {
        HabitRecording h = pad(125, 1);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 0);
            auto quantise = [](int v) { return eightBit((v + 32768) / 257); };
            for (int a : {kX, kY}) {
                s.axes[a] = t >= 1.5 && t < 5.5 ? quantise(s.axes[a])
                                                : eightBit(127 + (shake(k + a, 1) > 0));
            }
            return s;
        };
        add("8-bit axes, the rest flickering by one step", h, {}, "findings: none, clean");
    }
    {
        // Its first report 0.4 s after the recording started.
        HabitRecording h = pad(125, 1);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 20);
            s.silent = t < 0.4;
            return s;
        };
        add("a pad silent at first", h, {}, "findings: none, clean");
    }
    {
        HabitRecording h = pad(250, 1, 30);
        h.axesUsed = kStick | bit(kZ) | bit(kRz) | bit(kS0);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 30);
            s.axes[kZ] = 22937 + shake(k + 3, 20);  // a throttle left at 70 %
            s.axes[kS0] = t < 4.0   ? 1311 + shake(k + 4, 10)
                          : t < 4.5 ? ramp(t, 4.0, 4.5, 1311, 6553)
                          : t < 7.0 ? 6553 + shake(k + 4, 10)
                          : t < 7.3 ? ramp(t, 7.0, 7.3, 6553, 1966)
                                    : 1966 + shake(k + 4, 10);
            // The rudder, pushed both ways and let spring back.
            s.axes[kRz] = shake(k + 5, 20);
            if (t >= 2.0 && t < 2.4) s.axes[kRz] = -32768;
            if (t >= 2.8 && t < 3.2) s.axes[kRz] = 32767;
            return s;
        };
        add("a flight stick: throttles at 70 % and near the middle, a rudder", h, {},
            "findings: none, clean");
        all.back().centres = kStick | bit(kRz);
    }
    {
        HabitRecording h = pad(125, 1);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 0);
            if (t < 1.5 || t >= 5.5) {
                s.axes[kX] = 1802 + shake(k, 10);
                s.axes[kY] = shake(k + 1, 400);
            }
            return s;
        };
        add("a worn stick: drift on X, noise on Y", h, {"drift", "noise"}, "drift: X rests at 180");
    }
    for (double r : {1.0, 0.5}) {
        HabitRecording h = pad(125, 1);
        h.at = [r](double t, long k) {
            PadState s = padCheck(t, k, 20);
            if (t >= 1.5 && t < 5.5) goRound(&s, t, 1.5, 2, r);
            return s;
        };
        if (r == 1.0) {
            add("a round gate", h, {}, "findings: none, clean");
        } else {
            add("a half-pushed gate", h, {"reach", "reach"},
                "reach: X reaches -16383..16383: one way only 50.0 %");
        }
    }
    {
        HabitRecording h = pad(125, 1);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 20);
            if (t >= 1.5 && t < 5.5) {
                double angle = (t - 1.5) / 2 * 6.283185307179586;
                double dx = cos(angle), dy = sin(angle);
                double most = fabs(dx) > fabs(dy) ? fabs(dx) : fabs(dy);
                s.axes[kX] = static_cast<int>(dx / most * 32767);
                s.axes[kY] = static_cast<int>(dy / most * 32767);
            }
            return s;
        };
        add("a square gate", h, {"squareGate"}, "square gate: X/Y's diagonals reach 1.37 times");
    }
    {
        // Reports on the millisecond: the contact closes, opens, closes for
        // good, and bounces again as it opens.
        HabitRecording h = pad(1000, 0);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 20);
            bool down =
                (k >= 4000 && k < 4002) || (k >= 4004 && k < 4150) || (k >= 4152 && k < 4154);
            if (down) s.buttons |= 2u;
            return s;
        };
        add("a switch bouncing 2 ms at 1000 reports a second", h, {"chatter"},
            "chatter: button 1 made 4 presses or releases of 10 ms or less");
    }
    {
        HabitRecording h = pad(100, 0);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 20);
            if (k >= 400 && k < 430 && k != 410) s.buttons |= 2u;
            return s;
        };
        add("a worn switch at 100 reads a second", h, {"chatter"},
            "chatter: button 1 made 1 press or release of 10 ms or less");
    }
    for (double rate : {1000.0, 100.0}) {
        HabitRecording h = pad(rate, rate == 1000 ? 0.3 : 1);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 20);
            // Twenty presses and releases of 30 to 60 ms, from 6 s on.
            double at = 6.0;
            for (int i = 0; i < 20; ++i) {
                double press = 0.030 + (i * 7 % 31) / 1000.0,
                       release = 0.030 + (i * 11 % 31) / 1000.0;
                if (t >= at && t < at + press) s.buttons |= 4u;
                at += press + release;
            }
            return s;
        };
        add(rate == 1000 ? "fast mashing at 1000 reports a second"
                         : "fast mashing at 100 reads a second",
            h, {}, "findings: none, clean");
    }
    for (bool failingFirst : {false, true}) {
        HabitRecording h = pad(125, 0);
        h.at = [failingFirst](double t, long k) {
            PadState s = padCheck(t, k, 20);
            s.plugged = !(t >= 6.0 && t < 8.0);
            s.failing = failingFirst && t >= 5.8 && t < 6.0;
            return s;
        };
        if (failingFirst) {
            add("an unplug after failing reads", h, {"readFailure", "unplug"},
                "read failure: reads fail at 5.80 s for 2.20 s (any");
        } else {
            add("an unplug", h, {"unplug"}, "unplug: unplugged at 6.00 s for 2.00 s (any");
        }
    }
    {
        HabitRecording h = pad(125, 0);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 20);
            s.plugged = t < 8.0;
            return s;
        };
        add("an unplug at the end", h, {"unplug"}, "unplugged at 8.00 s for 2.00 s, to the end");
    }
    {
        // Pushed steadily across, its reports stopping for 0.6 s halfway.
        HabitRecording h = pad(125, 0);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 20);
            if (t >= 6.0 && t < 7.5) s.axes[kX] = ramp(t, 6.0, 7.5, -30000, 30000);
            s.silent = t >= 6.5 && t < 7.1;
            return s;
        };
        add("a real stall while moving", h, {"stall"},
            "stall: X moved 24320 across 0.608 s at 6.50 s");
    }
    for (double rate : {125.0, 60.0}) {
        // Held still at its edge (nothing changes, nothing is recorded), then
        // let go in a report; a trigger the same.
        HabitRecording h = pad(rate, 1, 0);
        h.axesUsed = kStick | bit(kRx);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 0);
            if (t >= 6.0 && t < 7.4) s.axes[kX] = ramp(t, 6.0, 6.2, 0, 32767);
            if (t >= 7.6 && t < 9.0) s.axes[kY] = ramp(t, 7.6, 7.8, 0, -32768);
            s.axes[kRx] = t >= 8.0 && t < 9.5 ? ramp(t, 8.0, 8.1, -32768, 32767) : -32768;
            return s;
        };
        add(rate == 125 ? "still controls let go after a hold at their edge"
                        : "still controls let go after a hold at their edge, 60 a second",
            h, {}, "findings: none, clean",
            rate == 60 ? std::vector<std::string>{"slowReads"} : std::vector<std::string>{});
        all.back().centres = kStick;
    }
    {
        // Moved to 10000 and held exactly for 2.24 s, then on at once.
        HabitRecording h = pad(125, 0, 0);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 0);
            if (t >= 6.0 && t < 9.0) s.axes[kX] = t < 8.54 ? ramp(t, 6.0, 6.3, 0, 10000) : 30000;
            return s;
        };
        add("a programmed jump from a hold", h, {}, "findings: none, clean");
    }
    for (bool throughout : {false, true}) {
        HabitRecording h = pad(125, 0);
        h.at = [throughout](double t, long k) {
            PadState s = padCheck(t, k, 20);
            if (throughout || t >= 7.0) s.buttons |= 8u;
            return s;
        };
        if (throughout) {
            add("a button held throughout", h, {"stuck"},
                "stuck button: button 3 is held for the whole recording");
        } else {
            add("a button held at Ctrl+C", h, {},
                "button 3 was still held when the recording ended, 3.0 s", {"heldAtEnd"});
        }
    }
    for (bool skips : {true, false}) {
        HabitRecording h = pad(125, 0);
        h.at = [skips](double t, long k) {
            PadState s = padCheck(t, k, 20);
            // Round clockwise, then back anticlockwise, a direction each 0.2 s.
            if (t >= 6.0 && t < 7.6) s.pov = static_cast<int>((t - 6.0) / 0.2) * 45;
            if (t >= 7.6 && t < 9.2) s.pov = (8 - static_cast<int>((t - 7.6) / 0.2)) % 8 * 45;
            if (skips && s.pov == 90) s.pov = 135;
            return s;
        };
        if (skips) {
            add("a hat skipping a direction", h, {"povSkip"},
                "POV skip: POV 0 skipped a direction 2 times (the last from 135 to 45 degrees)");
        } else {
            add("a hat turned both ways", h, {}, "findings: none, clean");
        }
    }
    for (int version : {3, 2}) {
        HabitRecording h = pad(125, 0);
        h.version = version;
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 0);
            if (t >= 5.5) s.axes[kX] = 5000;  // let go off centre until Ctrl+C
            return s;
        };
        if (version == 3) {
            add("a recording ended while the stick rests off centre", h, {"drift"},
                "drift: X rests at 5000, 15.3 %");
        } else {
            add("the same in a recording without times", h, {},
                "gives its start and end no time: measured from its first change to its last");
        }
    }
    {
        // Let go from the edge: it springs back past the centre and shakes
        // out within 0.2 s, then shakes by 8.
        HabitRecording h = pad(250, 0);
        h.at = [](double t, long k) {
            PadState s = padCheck(t, k, 8);
            if (t >= 5.5 && t < 5.7) {
                double since = t - 5.5;
                s.axes[kX] = static_cast<int>(1500 * exp(-since * 15) * cos(since * 90));
            }
            return s;
        };
        add("a stick let go springs back", h, {}, "rest 0 (-8..8) for 4.48 s from 5.52 s");
    }
    return all;
}

const char kFolder[] = "habit-recordings";

std::vector<std::string> kindsOf(const std::vector<measures::Finding>& list) {
    std::vector<std::string> kinds;
    for (const measures::Finding& f : list) kinds.push_back(f.kind);
    return kinds;
}

// The habit's name as a file's: its letters and digits, each run of
// anything else a dash.
std::string fileName(const char* name) {
    std::string file;
    for (const char* c = name; *c; ++c) {
        bool plain = isalnum(static_cast<unsigned char>(*c));
        if (plain) {
            file += *c;
        } else if (!file.empty() && file.back() != '-') {
            file += '-';
        }
    }
    return file;
}

TEST(ControllerHabits, EachIsNamedCleanOrByExactlyItsFault) {
    _mkdir(kFolder);
    for (const Habit& habit : habits()) {
        SCOPED_TRACE(habit.name);
        std::string path = std::string(kFolder) + "/" + fileName(habit.name) + ".jsonl";
        ASSERT_TRUE(writeHabitRecording(habit.recording, path));
        Analysis a;
        std::string error;
        ASSERT_TRUE(analyseFile(path, DeviceFilter(), false, &a, &error)) << error;
        ASSERT_EQ(a.devices.size(), 1u);
        if (habit.recording.version >= 3) {
            // The start and end lines' times, whenever the reports came.
            EXPECT_EQ(a.start, 0);
            EXPECT_EQ(a.end, habit.recording.seconds);
        }
        const JoystickAnalysis& j = a.devices[0].joystick;
        std::ostringstream text;
        writeAnalysisText(a, text);
        EXPECT_EQ(kindsOf(j.findings), habit.findings) << text.str();
        EXPECT_EQ(kindsOf(j.notes), habit.notes) << text.str();
        const std::string& said = j.findings.empty() ? text.str() : j.findings[0].message;
        EXPECT_NE(said.find(habit.says), std::string::npos) << text.str();
        unsigned centres = 0;
        for (int axis = 0; axis < 8; ++axis) {
            if ((habit.recording.axesUsed & bit(axis)) && j.measure.hasCentre(axis))
                centres |= bit(axis);
        }
        EXPECT_EQ(centres, habit.centres) << text.str();
    }
}

}  // namespace
