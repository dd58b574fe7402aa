// Mouse motion planned as the steps SendInput sends, so that Wine's pointer
// acceleration brings them to exactly the motion asked for.
#pragma once

#include <vector>

namespace vjoy {

// SPI_GETMOUSE's thresholds and level: a step along an axis larger than the
// first threshold moves double (level 1 and up), one larger than the second
// four times (level 2).
struct Acceleration {
    int threshold1 = 6, threshold2 = 10, level = 1;

    // What a step of this size moves, as a multiple.
    int factor(int step) const;
    // The largest step that moves as sent (without acceleration, one small
    // enough to find room for on any screen).
    int plain() const;
};

struct MotionStep {
    int sentX, sentY;    // what SendInput is given
    int movedX, movedY;  // what the cursor, and DirectInput, move
};

// Long motion one axis at a time (so that one axis's step never changes the
// other's acceleration), each step sent at the size that the acceleration
// brings to as much as is left, within half the screen; then what is left
// within the plain step as one step of both axes. Thresholds below 1 count
// as 1.
std::vector<MotionStep> motionSteps(int dx, int dy, Acceleration acceleration, int width,
                                    int height);

}  // namespace vjoy
