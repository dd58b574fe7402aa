// One read of a joystick as the measures take it: what the library reported
// at a moment, whether or not anything changed.
#pragma once

#include <stdint.h>

#include "measures/thresholds.h"
#include "recording/recording.h"

namespace measures {

struct Reading {
    double t = 0;  // seconds
    int axes[rec::kAxisCount] = {};
    unsigned axesKnown = 0;  // bit i: axes[i] was reported (a recording names an
                             // axis only once it changes)
    uint32_t buttons = 0;    // bit i: button i is down
    int povs[rec::kMaxPovs] = {-1, -1, -1, -1};  // degrees, -1 centred
};

inline double percentOfHalf(double value) {
    return value * 100.0 / kHalfRange;
}

}  // namespace measures
