/*
 * Times one button from change to change, keeping the shortest press and release and counting
 * those short enough to be chatter. Reads must come in time order.
 */
#include "measures/button_measure.h"

#include "measures/thresholds.h"

namespace measures {

namespace {

void keepShortest(double length, double* shortest) {
    if (*shortest < 0 || length < *shortest) *shortest = length;
}

}  // namespace

void ButtonMeasure::feed(double t, bool down) {
    if (!seen_) {
        seen_ = true;
        first_ = since_ = t;
        down_ = heldFromStart_ = down;
        presses_ = down ? 1 : 0;
        timed_ = false;  // its start is the recording's, not the button's
        return;
    }
    if (down == down_) return;
    // After the first read or interrupt the start is unknown, so the next change is not measured
    // but starts the timing anew.
    if (timed_) {
        double length = t - since_;
        keepShortest(length, down_ ? &shortestPress_ : &shortestRelease_);
        chatters_ += length <= kChatterSeconds + kTimeResolution / 2;
    }
    if (down) ++presses_;
    heldFromStart_ = false;
    down_ = down;
    since_ = t;
    timed_ = true;
}

void ButtonMeasure::interrupt() {
    timed_ = false;
    heldFromStart_ = false;
}

bool ButtonMeasure::stuck(double now) const {
    return down_ && ((heldFromStart_ && now > first_) || now - since_ > kStuckSeconds);
}

}  // namespace measures
