#include "measures/centre_measure.h"

#include <math.h>

#include "measures/reading.h"

namespace measures {

void CentreMeasure::feed(double t, int value) {
    int least = value < low_ ? value : low_, most = value > high_ ? value : high_;
    if (open_ && most - least <= kRestBand) {
        low_ = least;
        high_ = most;
    } else {
        if (open_) close(t);
        open_ = true;
        start_ = t;
        low_ = high_ = value;
    }
    if (haveHome_) {
        int away = static_cast<int>(fabs(value - home_));
        furthest_ = away > furthest_ ? away : furthest_;
    }
}

void CentreMeasure::interrupt(double t) {
    if (open_) close(t);
}

CentreMeasure CentreMeasure::closedAt(double now) const {
    CentreMeasure closed = *this;
    closed.interrupt(now);
    return closed;
}

void CentreMeasure::close(double t) {
    open_ = false;
    if (t - start_ >= kRestSeconds) place((low_ + static_cast<double>(high_)) / 2, t - start_);
}

void CentreMeasure::place(double value, double seconds) {
    if (seconds > longest_) {
        longest_ = seconds;
        atEnd_ = fabs(percentOfHalf(value)) >= kEndPercent;
    }
    if (haveHome_ && fabs(value - home_) <= kRestBand &&
        percentOfHalf(furthest_) > kPushedPercent) {
        sprung_ = true;
    }
    if (fabs(percentOfHalf(value)) <= kRestLimitPercent) {
        haveHome_ = true;
        home_ = value;
        furthest_ = 0;
    }
}

}  // namespace measures
