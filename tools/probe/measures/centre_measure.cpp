#include "measures/centre_measure.h"

#include <math.h>

namespace measures {

void CentreMeasure::feed(const Reading& r) {
    bool holds = open_ && r.axesKnown == known_;
    for (int i = 0; i < rec::kAxisCount && holds; ++i) {
        if (!(known_ & (1u << i))) continue;
        int least = r.axes[i] < low_[i] ? r.axes[i] : low_[i];
        int most = r.axes[i] > high_[i] ? r.axes[i] : high_[i];
        holds = most - least <= kRestBand;
    }
    if (!holds) {
        if (open_) close(r.t);
        open_ = true;
        start_ = r.t;
        known_ = r.axesKnown;
        for (int i = 0; i < rec::kAxisCount; ++i) low_[i] = high_[i] = r.axes[i];
    }
    for (int i = 0; i < rec::kAxisCount; ++i) {
        if (!(known_ & (1u << i))) continue;
        low_[i] = r.axes[i] < low_[i] ? r.axes[i] : low_[i];
        high_[i] = r.axes[i] > high_[i] ? r.axes[i] : high_[i];
        Axis& a = axes_[i];
        int away = static_cast<int>(fabs(r.axes[i] - a.home));
        if (a.haveHome && away > a.furthest) a.furthest = away;
    }
}

void CentreMeasure::interrupt(double t) {
    if (open_) close(t);
}

bool CentreMeasure::restsAtEnd(int axis, double now) const {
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
        double value = (low_[i] + static_cast<double>(high_[i])) / 2;
        double percent = fabs(percentOfHalf(value));
        (percent >= kEndPercent ? a.atEnd : a.elsewhere) += seconds;
        if (a.haveHome && fabs(value - a.home) <= kRestBand &&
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
