/*
 * Cuts the reads into still stretches, in which no known axis strays beyond kRestBand, and learns
 * from the long ones where each axis rests. feed widens the stretch under way, or closes it and
 * opens another.
 */
#include "measures/centre_measure.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace measures {

void CentreMeasure::feed(const Reading& r) {
    bool holds = open_ && r.axesKnown == known_;
    int low[rec::kAxisCount], high[rec::kAxisCount];
    // The loop stops at the first axis that breaks the stretch, leaving low and high partly unset;
    // they are copied only when it ran through.
    for (int i = 0; i < rec::kAxisCount && holds; ++i) {
        low[i] = r.axes[i] < low_[i] ? r.axes[i] : low_[i];
        high[i] = r.axes[i] > high_[i] ? r.axes[i] : high_[i];
        holds = !(known_ & (1u << i)) || high[i] - low[i] <= kRestBand;
    }
    if (holds) {
        memcpy(low_, low, sizeof low_);
        memcpy(high_, high, sizeof high_);
    } else {
        if (open_) close(r.t);
        open_ = true;
        start_ = r.t;
        known_ = r.axesKnown;
        memcpy(low_, r.axes, sizeof low_);
        memcpy(high_, r.axes, sizeof high_);
    }
    for (int i = 0; i < rec::kAxisCount; ++i) {
        Axis& a = axes_[i];
        if (!a.haveHome || !(known_ & (1u << i))) continue;
        int away = abs(r.axes[i] - a.home);
        if (away > a.furthest) a.furthest = away;
    }
}

void CentreMeasure::interrupt(double t) {
    if (open_) close(t);
}

bool CentreMeasure::restsAtEnd(int axis, double now) const {
    // Asked of a closed copy, so the stretch under way counts without being ended.
    const Axis& a = closedAt(now).axes_[axis];
    return a.atEnd > a.elsewhere;
}

CentreMeasure CentreMeasure::closedAt(double now) const {
    CentreMeasure closed = *this;
    closed.interrupt(now);
    return closed;
}

void CentreMeasure::close(double t) {
    open_ = false;
    double seconds = t - start_;
    if (seconds < kRestSeconds) return;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        if (!(known_ & (1u << i))) continue;
        Axis& a = axes_[i];
        int value = low_[i] + (high_[i] - low_[i]) / 2;
        double percent = fabs(percentOfHalf(value));
        (percent >= kEndPercent ? a.atEnd : a.elsewhere) += seconds;
        // This test needs the old home and furthest, so it comes before both are replaced below.
        if (a.haveHome && abs(value - a.home) <= kRestBand &&
            percentOfHalf(a.furthest) > kPushedPercent) {
            a.sprung = true;
        }
        if (percent <= kRestLimitPercent) {
            a.haveHome = true;
            a.home = value;
            a.furthest = 0;
        }
    }
}

}  // namespace measures
