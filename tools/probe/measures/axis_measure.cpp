/*
 * Keeps the lowest and highest value fed for one axis and derives its reach from these two. An
 * axis never fed counts as unmoved.
 */
#include "measures/axis_measure.h"

#include "measures/reading.h"

namespace measures {

void AxisMeasure::feed(int value) {
    if (!seen_) {
        min_ = max_ = value;
        seen_ = true;
    }
    min_ = value < min_ ? value : min_;
    max_ = value > max_ ? value : max_;
}

double AxisMeasure::reachedPercent() const {
    return seen_ ? (max_ - static_cast<double>(min_)) * 100.0 / 65535.0 : 0;
}

// The weaker way decides: with both past kPushedPercent, 100 and 60 give 60, while a way hardly
// pushed is left out.
double AxisMeasure::reachPercent() const {
    double low = percentOfHalf(-static_cast<double>(min_)), high = percentOfHalf(max_);
    double weaker = 100;
    if (low > kPushedPercent && low < weaker) weaker = low;
    if (high > kPushedPercent && high < weaker) weaker = high;
    return weaker;
}

bool AxisMeasure::shortOfReach() const {
    return moved() && reachPercent() < kReachPercent;
}

bool AxisMeasure::moved() const {
    return seen_ && max_ - min_ > kRestBand;
}

}  // namespace measures
