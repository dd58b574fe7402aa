#include "measures/axis_measure.h"

#include <math.h>

#include "measures/reading.h"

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

void AxisMeasure::feed(double t, int value) {
    if (!seen_) {
        min_ = max_ = value;
        seen_ = true;
    }
    min_ = value < min_ ? value : min_;
    max_ = value > max_ ? value : max_;
    if (open_) {
        weighted_ += last_ * (t - lastT_);
        int low = value < low_ ? value : low_, high = value > high_ ? value : high_;
        if (high - low <= kRestBand) {
            low_ = low;
            high_ = high;
        } else {
            close(t);
        }
    }
    if (!open_) {
        open_ = true;
        start_ = t;
        weighted_ = 0;
        low_ = high_ = value;
    }
    last_ = value;
    lastT_ = t;
}

void AxisMeasure::interrupt(double t) {
    if (open_) {
        weighted_ += last_ * (t - lastT_);
        lastT_ = t;
        close(t);
    }
}

Rest AxisMeasure::stretch(double end) const {
    Rest r;
    r.start = start_;
    r.seconds = end - start_;
    double weighted = weighted_ + last_ * (end - lastT_);
    r.value = r.seconds > 0 ? weighted / r.seconds : last_;
    r.low = low_;
    r.high = high_;
    r.found = r.seconds >= kRestSeconds && fabs(percentOfHalf(r.value)) <= kRestLimitPercent;
    return r;
}

void AxisMeasure::close(double t) {
    Rest r = stretch(t);
    if (r.found && r.seconds > best_.seconds) best_ = r;
    open_ = false;
}

Rest AxisMeasure::rest(double now) const {
    if (open_ && now >= lastT_) {
        Rest r = stretch(now);
        if (r.found && r.seconds > best_.seconds) return r;
    }
    return best_;
}

double AxisMeasure::reachedPercent() const {
    return seen_ ? (max_ - static_cast<double>(min_)) * 100.0 / 65535.0 : 0;
}

double AxisMeasure::reachPercent() const {
    double low = percentOfHalf(-static_cast<double>(min_)), high = percentOfHalf(max_);
    double weaker = 100;
    if (low > kPushedPercent && low < weaker) weaker = low;
    if (high > kPushedPercent && high < weaker) weaker = high;
    return weaker;
}

bool AxisMeasure::shortOfReach() const {
    return seen_ && reachPercent() < kReachPercent;
}

bool AxisMeasure::moved() const {
    return seen_ && max_ - min_ > kRestBand;
}

}  // namespace measures
