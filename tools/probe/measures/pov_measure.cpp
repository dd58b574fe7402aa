#include "measures/pov_measure.h"

namespace measures {

void PovMeasure::feed(int degrees) {
    if (seenAny_ && degrees == last_) return;
    if (degrees < 0) {
        ++centred_;
    } else {
        // The nearest of the eight: hats that report finer steps still
        // move through neighbours.
        int direction = ((degrees + 22) / 45) % kPovDirections;
        ++seen_[direction];
        if (seenAny_ && last_ >= 0) {
            int from = ((last_ + 22) / 45) % kPovDirections;
            int apart = (direction - from + kPovDirections) % kPovDirections;
            if (apart > 1 && apart < kPovDirections - 1) {
                ++skips_;
                skipFrom_ = last_;
                skipTo_ = degrees;
            }
        }
    }
    seenAny_ = true;
    last_ = degrees;
}

}  // namespace measures
