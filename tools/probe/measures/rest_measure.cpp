#include "measures/rest_measure.h"

#include <math.h>

namespace measures {

double Rest::offsetPercent() const {
    return percentOfHalf(value);
}
double Rest::noisePercent() const {
    return percentOfHalf(spread() / 2.0);
}
double Rest::deadZonePercent() const {
    return fabs(offsetPercent()) + noisePercent();
}
bool Rest::drifts() const {
    return found && fabs(offsetPercent()) > kDriftPercent;
}
bool Rest::noisy() const {
    return found && noisePercent() > kNoisePercent;
}

void RestMeasure::feed(const Reading& r) {
    if (open_) {
        bool still = r.axesKnown == known_;
        for (int i = 0; i < rec::kAxisCount && still; ++i) {
            if (!(known_ & (1u << i))) continue;
            int low = r.axes[i] < low_[i] ? r.axes[i] : low_[i];
            int high = r.axes[i] > high_[i] ? r.axes[i] : high_[i];
            still = high - low <= kRestBand;
        }
        if (still) {
            for (int i = 0; i < rec::kAxisCount; ++i) {
                if (!(known_ & (1u << i))) continue;
                weighted_[i] += last_[i] * (r.t - lastT_);
                low_[i] = r.axes[i] < low_[i] ? r.axes[i] : low_[i];
                high_[i] = r.axes[i] > high_[i] ? r.axes[i] : high_[i];
                last_[i] = r.axes[i];
            }
            lastT_ = r.t;
            return;
        }
        close(r.t);
    }
    open_ = true;
    start_ = lastT_ = r.t;
    known_ = r.axesKnown;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        last_[i] = low_[i] = high_[i] = r.axes[i];
        weighted_[i] = 0;
    }
}

void RestMeasure::interrupt(double t) {
    if (open_) close(t);
}

Rest RestMeasure::stretch(int axis, double end) const {
    Rest r;
    r.start = start_;
    r.seconds = end - start_;
    double weighted = weighted_[axis] + last_[axis] * (end - lastT_);
    r.value = r.seconds > 0 ? weighted / r.seconds : last_[axis];
    r.low = low_[axis];
    r.high = high_[axis];
    r.found = (known_ & (1u << axis)) && r.seconds >= kRestSeconds &&
              fabs(percentOfHalf(r.value)) <= kRestLimitPercent;
    return r;
}

void RestMeasure::close(double t) {
    for (int i = 0; i < rec::kAxisCount; ++i) {
        Rest r = stretch(i, t);
        if (r.found && r.seconds > best_[i].seconds) best_[i] = r;
    }
    open_ = false;
}

Rest RestMeasure::rest(int axis, double now) const {
    if (open_ && now >= lastT_) {
        Rest r = stretch(axis, now);
        if (r.found && r.seconds > best_[axis].seconds) return r;
    }
    return best_[axis];
}

}  // namespace measures
