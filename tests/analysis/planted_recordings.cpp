#include "planted_recordings.h"

#include <math.h>
#include <stdio.h>

#include <fstream>

#include "voveved.h"

namespace {

constexpr double kCycle = 11;
constexpr double kTurn = 6.283185307179586;

int clampAxis(double v) {
    long r = lround(v);
    return r < -32768 ? -32768 : r > 32767 ? 32767 : static_cast<int>(r);
}

class Writer {
public:
    explicit Writer(const std::string& path) : out_(path, std::ios::binary) {}
    // A failed open leaves the stream in its failed state and later writes do nothing, so one
    // check after the last line also covers the open.
    bool ok() const { return static_cast<bool>(out_); }

    // rest starts with the event's name, already in quotes, followed by any fields of its own;
    // kind and index are added after it. The index is fixed at 0, since the recording has one
    // device of each kind.
    void line(double t, const char* kind, const std::string& rest) {
        char time[32];
        snprintf(time, sizeof time, "%.3f", t);
        out_ << "{\"t\":" << time << ", \"event\":" << rest << ", \"kind\":\"" << kind
             << "\", \"index\":0}\n";
    }
    // For lines that belong to no device, the header and the gap, which carry no kind or index.
    void raw(const std::string& text) { out_ << text << "\n"; }

private:
    std::ofstream out_;
};

std::string quoted(const char* text) {
    return std::string("\"") + text + "\"";
}

struct Stick {
    int x = 0, y = 0, pov = -1;
    unsigned buttons = 0;
};

// The joystick as read at t within a cycle.
Stick stickAt(const std::string& fault, double t, long read) {
    Stick s;
    double c = fmod(t, kCycle);
    int jitter = read % 2 ? 20 : -20, noise = fault == "noise" ? (read % 2 ? 300 : -300) : jitter;
    if (c >= 1.5 && c < 7.5) {
        double angle = (c - 1.5) / 2 * kTurn, r = fault == "reach80" ? 0.8 : 1;
        double dx = cos(angle), dy = sin(angle);
        if (fault == "squareGate") {
            double most = fabs(dx) > fabs(dy) ? fabs(dx) : fabs(dy);
            r /= most;
        }
        s.x = clampAxis(dx * r * 32767);
        s.y = clampAxis(dy * r * 32767);
    } else {
        // A step: at rest at 0, then moved to 1800 and left there.
        bool moved = fault == "drift" || (fault == "step" && c >= 8.7);
        s.x = (moved ? 1800 : 0) + noise;
        s.y = -jitter;
    }
    if ((c >= 2.0 && c < 2.3) || (c >= 4.6 && c < 4.85)) s.buttons |= 1u;
    if (fault == "chatter" && ((c >= 5.0 && c < 5.01) || (c >= 5.02 && c < 5.3))) s.buttons |= 2u;
    if (fault == "stuck") s.buttons |= 4u;
    if (c >= 2.0 && c < 4.4) s.pov = static_cast<int>((c - 2.0) / 0.3) * 45;
    if (fault == "povSkip" && s.pov == 90) s.pov = 135;
    return s;
}

}  // namespace

const std::vector<PlantedFault>& plantedFaults() {
    static const std::vector<PlantedFault> faults = {
        {"clean", "a healthy stick", {}, ""},
        {"drift",
         "X rests at +1800",
         {"drift"},
         "drift: X rests at 1800, 5.5 % of half its range off centre, beyond 2 %"},
        {"step",
         "X rests at 0, then is moved to 1800 and left there",
         {"drift"},
         "drift: X rests at 1800, 5.5 % of half its range off centre, beyond 2 %"},
        {"noise",
         "X shakes by 300 either way at rest",
         {"noise"},
         "noise: X shakes by 300 each way at rest (-300..300), 0.9 % of half its range, beyond 0.5 "
         "%"},
        {"reach80",
         "the stick reaches 80 % of its range",
         {"reach", "reach"},
         "one way only 80.0 % of half its range, short of 95 %"},
        {"squareGate", "a square gate", {"squareGate"}, "square gate: X/Y's diagonals reach"},
        {"chatter",
         "button 1 bounces: a press and a release of a single read",
         {"chatter"},
         "chatter: button 1 made 2 presses or releases of 10 ms or less"},
        {"stuck",
         "button 2 held for the whole recording",
         {"stuck"},
         "stuck button: button 2 is held for the whole recording"},
        {"stall",
         "no reads for 400 ms while the stick goes round",
         {"stall"},
         "stall: X moved 32192 across 0.410 s at 3.99 s without a report while it was moving"},
        {"unplug", "unplugged for 2 s", {"unplug"}, "unplug: unplugged at 8.50 s for 2.00 s"},
        {"recorderGap", "the stall's hole, but the recorder's own gap", {}, ""},
        {"readFailure",
         "reads failing for 0.5 s",
         {"readFailure"},
         "read failure: reads fail at 8.50 s for 0.50 s"},
        {"povSkip",
         "the POV goes from 45 to 135 degrees",
         {"povSkip"},
         "POV skip: POV 0 skipped a direction 1 time (the last from 45 to 135 degrees)"},
    };
    return faults;
}

bool writePlantedRecording(const std::string& fault, const std::string& path, double seconds,
                           int readsPerSecond) {
    Writer w(path);
    w.raw(
        "{\"event\":\"recording\", \"recordingVersion\":3, \"schemaVersion\":1, "
        "\"version\":\"1.1.0\", \"devices\":[{\"kind\":\"joystick\", \"index\":0, "
        "\"name\":\"Planted Stick\", \"counts\":{\"axes\":2, \"buttons\":4, \"povs\":1}}, "
        "{\"kind\":\"keyboard\", \"index\":0, \"name\":\"Planted Keyboard\"}, {\"kind\":\"mouse\", "
        "\"index\":0, \"name\":\"Planted Mouse\"}]}");
    w.raw("{\"t\":0.000, \"event\":\"start\"}");
    Stick last;
    bool unplugged = false;
    long reads = lround(seconds * readsPerSecond);
    for (long k = 0; k <= reads; ++k) {
        double t = static_cast<double>(k) / readsPerSecond, c = fmod(t, kCycle);
        // Typing and the mouse, in the second rest: A twice and B once.
        auto at = [&](double when) { return fabs(c - when) < 0.5 / readsPerSecond; };
        const struct {
            double down;
            int key;
        } kTyped[] = {{9.0, kKeyA}, {9.2, kKeyB}, {9.4, kKeyA}};
        for (const auto& typed : kTyped) {
            std::string key = "\"position\":" + std::to_string(typed.key) + ", \"key\":\"" +
                              vovevedKeyName(typed.key) + "\"";
            if (at(typed.down)) w.line(t, "keyboard", "\"keyDown\", " + key);
            if (at(typed.down + 0.1)) w.line(t, "keyboard", "\"keyUp\", " + key);
        }
        if (c >= 9.5 && c < 9.6) w.line(t, "mouse", "\"motion\", \"dx\":3, \"dy\":-2");
        if (at(9.7)) w.line(t, "mouse", "\"wheel\", \"delta\":120");
        bool stalled = fault == "stall" || fault == "recorderGap";
        if (stalled && t >= 4.0 && t < 4.4) continue;
        // The recorder saw its own reads late: the same hole is its gap.
        if (fault == "recorderGap" && k == lround(4.4 * readsPerSecond)) {
            w.raw("{\"t\":4.400, \"event\":\"gap\", \"seconds\":0.410}");
        }
        if (fault == "readFailure" && t >= 8.5 && t < 9.0) {
            if (k == lround(8.5 * readsPerSecond)) w.line(t, "joystick", "\"readFailed\"");
            continue;
        }
        if (fault == "readFailure" && k == lround(9.0 * readsPerSecond)) {
            w.line(t, "joystick", "\"readOk\"");
        }
        if (fault == "unplug" && !unplugged && t >= 8.5 && t < 10.5) {
            unplugged = true;
            w.line(t, "joystick", "\"unplugged\", \"name\":\"Planted Stick\"");
            continue;
        }
        if (unplugged && t >= 10.5) {
            unplugged = false;
            w.line(t, "joystick", "\"plugged\", \"name\":\"Planted Stick\"");
        }
        if (unplugged) continue;
        Stick s = stickAt(fault, t, k);
        bool first = k == 0;
        if (first || s.x != last.x)
            w.line(t, "joystick", "\"axis\", \"axis\":\"X\", \"value\":" + std::to_string(s.x));
        if (first || s.y != last.y)
            w.line(t, "joystick", "\"axis\", \"axis\":\"Y\", \"value\":" + std::to_string(s.y));
        for (int b = 0; b < 4; ++b) {
            bool down = (s.buttons >> b) & 1u, was = (last.buttons >> b) & 1u;
            if (down != was) {
                w.line(
                    t, "joystick",
                    quoted(down ? "buttonDown" : "buttonUp") + ", \"button\":" + std::to_string(b));
            }
        }
        if (first || s.pov != last.pov) {
            w.line(t, "joystick", "\"pov\", \"pov\":0, \"value\":" + std::to_string(s.pov));
        }
        last = s;
    }
    char end[64];
    snprintf(end, sizeof end, "{\"t\":%.3f, \"event\":\"end\"}",
             static_cast<double>(reads) / readsPerSecond);
    w.raw(end);
    return w.ok();
}
