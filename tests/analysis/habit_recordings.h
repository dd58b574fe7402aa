// Recordings of what real controllers do, written as the probe records them:
// a joystick read at its own report rate with jitter, each report writing
// only what changed since the one before, from a start line to an end line.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

// A pad as it reports at a moment.
struct PadState {
    int axes[8] = {};
    uint32_t buttons = 0;  // bit i: button i down
    int pov = -1;          // degrees, -1 centred
    bool plugged = true;
    bool failing = false;  // reads fail while plugged
    bool silent = false;   // no report: the device's reports stopped
};

struct HabitRecording {
    double seconds = 10;
    double reportsPerSecond = 125;
    double jitterMs = 0;      // each report up to this much early or late
    unsigned axesUsed = 0x3;  // bit i: axis i is recorded
    int version = 3;          // 2: no times on the start and end lines
    std::function<PadState(double t, long report)> at;
};

// Writes the recording to path; false when it cannot be written.
bool writeHabitRecording(const HabitRecording& habit, const std::string& path);

// Helpers the habits are written with.
// A value shaking by up to amplitude either way, the same for the same report.
int shake(long report, int amplitude);
// The stick going round once every period seconds from t0, at radius r (1:
// the edge of the range), clamped to the range.
void goRound(PadState* s, double t, double t0, double period, double r, int xAxis = 0,
             int yAxis = 1);
