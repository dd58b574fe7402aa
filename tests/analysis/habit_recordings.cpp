/*
 * Turns a habit, a function from time and report number to a pad's state, into a recording of one
 * JSON object a line. writeHabitRecording asks the habit for a state at each jittered report time,
 * compares it with the last state written and hands the differences to a small line writer. The
 * jitter and the shaking come from a hash of the report number, so a repeatable habit gives the
 * same file each time.
 */
#include "habit_recordings.h"

#include <math.h>
#include <stdio.h>

#include <fstream>

#include "recording/recording.h"

namespace {

constexpr double kTurn = 6.283185307179586;

// The same pseudo-random number for the same report and salt.
uint32_t hashOf(long report, uint32_t salt) {
    // The products wrap in 32 bits, which unsigned arithmetic defines; different salts keep the
    // jitter (1) and the shaking (7) from moving in step.
    uint32_t h = static_cast<uint32_t>(report) * 2654435761u ^ salt * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

int clampAxis(double v) {
    // Rounding comes before clamping: 32767.5, the positive edge at radius 1, becomes 32768 and is
    // cut to 32767, while -32767.5 becomes -32768 and stays.
    long r = lround(v);
    return r < -32768 ? -32768 : r > 32767 ? 32767 : static_cast<int>(r);
}

class Lines {
public:
    explicit Lines(const std::string& path) : out_(path, std::ios::binary) {}
    bool ok() const { return static_cast<bool>(out_); }
    void change(const char* time, const std::string& rest) {
        out_ << "{\"t\":" << time << ", \"event\":" << rest
             << ", \"kind\":\"joystick\", \"index\":0}\n";
    }
    void raw(const std::string& text) { out_ << text << "\n"; }

private:
    std::ofstream out_;
};

}  // namespace

int shake(long report, int amplitude) {
    if (amplitude == 0) return 0;
    // With amplitude 3 the remainder is 0 to 6 and the result -3 to 3; the cast comes before the
    // subtraction, which would wrap below zero if it were unsigned.
    return static_cast<int>(hashOf(report, 7) % (2 * amplitude + 1)) - amplitude;
}

void goRound(PadState* s, double t, double t0, double period, double r, int xAxis, int yAxis) {
    double angle = (t - t0) / period * kTurn;
    s->axes[xAxis] = clampAxis(cos(angle) * r * 32767.5);
    s->axes[yAxis] = clampAxis(sin(angle) * r * 32767.5);
}

bool writeHabitRecording(const HabitRecording& habit, const std::string& path) {
    Lines w(path);
    w.raw("{\"event\":\"recording\", \"recordingVersion\":" + std::to_string(habit.version) +
          ", \"schemaVersion\":1, \"version\":\"1.1.0\", \"devices\":[{\"kind\":\"joystick\", "
          "\"index\":0, \"name\":\"Habit Pad\", \"counts\":{\"axes\":8, \"buttons\":12, "
          "\"povs\":1}}]}");
    w.raw(habit.version >= 3 ? "{\"t\":0.000, \"event\":\"start\"}" : "{\"event\":\"start\"}");
    PadState last;
    bool first = true, wasPlugged = true, wasFailing = false;
    long reports = lround(habit.seconds * habit.reportsPerSecond);
    double lastT = 0;
    for (long k = 0; k < reports; ++k) {
        // The remainder, 0 to 2000, maps to -1 to 1, so a jitterMs of 2 shifts a report by at most
        // 0.002 s.
        double jitter =
            habit.jitterMs / 1000 * (static_cast<double>(hashOf(k, 1) % 2001) / 1000.0 - 1.0);
        double t = k / habit.reportsPerSecond + (k > 0 ? jitter : 0);
        // Jitter wider than the report interval could put a report before its predecessor, so a
        // time never runs behind the last one.
        t = t < lastT ? lastT : t;
        lastT = t;
        PadState s = habit.at(t, k);
        // Skipping leaves last as it was, so the next report that is heard writes all that changed
        // during the silence.
        if (s.silent) continue;
        char time[32];
        snprintf(time, sizeof time, "%.3f", t);
        if (s.plugged != wasPlugged) {
            w.change(time, s.plugged ? "\"plugged\", \"name\":\"Habit Pad\""
                                     : "\"unplugged\", \"name\":\"Habit Pad\"");
            wasPlugged = s.plugged;
            if (s.plugged) {
                first = true;  // read afresh, as the probe does
                wasFailing = false;
            }
        }
        if (!s.plugged) continue;
        if (s.failing != wasFailing) {
            w.change(time, s.failing ? "\"readFailed\"" : "\"readOk\"");
            wasFailing = s.failing;
        }
        if (s.failing) continue;
        for (int a = 0; a < rec::kAxisCount; ++a) {
            if (!(habit.axesUsed & (1u << a)) || (!first && s.axes[a] == last.axes[a])) continue;
            w.change(time, std::string("\"axis\", \"axis\":\"") + rec::kAxisNames[a] +
                               "\", \"value\":" + std::to_string(s.axes[a]));
        }
        for (int b = 0; b < 12; ++b) {
            // On a first read the buttons count as up before it, so only those held down get a
            // line, whereas each recorded axis is written even at 0.
            bool down = (s.buttons >> b) & 1u, was = !first && ((last.buttons >> b) & 1u);
            if (down == was) continue;
            w.change(time, std::string(down ? "\"buttonDown\"" : "\"buttonUp\"") +
                               ", \"button\":" + std::to_string(b));
        }
        if ((first && s.pov >= 0) || (!first && s.pov != last.pov)) {
            w.change(time, "\"pov\", \"pov\":0, \"value\":" + std::to_string(s.pov));
        }
        last = s;
        first = false;
    }
    char end[64];
    if (habit.version >= 3) {
        snprintf(end, sizeof end, "{\"t\":%.3f, \"event\":\"end\"}", habit.seconds);
    } else {
        snprintf(end, sizeof end, "{\"event\":\"end\"}");
    }
    w.raw(end);
    return w.ok();
}
