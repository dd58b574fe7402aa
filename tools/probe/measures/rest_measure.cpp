/*
 * Cuts the reads into stretches in which every known axis stays within the band, and keeps each
 * axis's longest and latest rest among those that ended. feed() extends the open stretch, or
 * closes it when the band breaks or the set of known axes changes; while a possible step is
 * undecided, a second stretch grows beside it. Ended stretches reach the kept rests through
 * offer(), and rest() weighs these against what is still open without changing either.
 */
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

void RestMeasure::Stretch::begin(const Reading& r) {
    start = lastT = r.t;
    known = r.axesKnown;
    settled = false;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        last[i] = low[i] = high[i] = r.axes[i];
        weighted[i] = 0;
    }
}

// Tries the range as it would be with r in it, unsettled start included; a range of exactly
// kRestBand still holds.
bool RestMeasure::Stretch::holds(const Reading& r) const {
    for (int i = 0; i < rec::kAxisCount; ++i) {
        if (!(known & (1u << i))) continue;
        int least = r.axes[i] < low[i] ? r.axes[i] : low[i];
        int most = r.axes[i] > high[i] ? r.axes[i] : high[i];
        if (most - least > kRestBand) return false;
    }
    return true;
}

void RestMeasure::Stretch::add(const Reading& r) {
    double settleAt = start + kSettleSeconds;
    // True for one read only, the first at or past settleAt. With a start at 10 s and reads at
    // 10.1 (value 40) and 10.45, weighted begins as 40 * 0.20: the part of the hold after 10.25.
    bool settling = !settled && r.t >= settleAt;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        if (!(known & (1u << i))) continue;
        if (settling) {
            // The value held across the settling moment is the first settled.
            settledLow[i] = settledHigh[i] = last[i];
            weighted[i] = last[i] * (r.t - settleAt);
        } else if (settled) {
            weighted[i] += last[i] * (r.t - lastT);
        }
        low[i] = r.axes[i] < low[i] ? r.axes[i] : low[i];
        high[i] = r.axes[i] > high[i] ? r.axes[i] : high[i];
        if (settled || settling) {
            settledLow[i] = r.axes[i] < settledLow[i] ? r.axes[i] : settledLow[i];
            settledHigh[i] = r.axes[i] > settledHigh[i] ? r.axes[i] : settledHigh[i];
        }
        last[i] = r.axes[i];
    }
    settled = settled || settling;
    lastT = r.t;
}

// With a range of 100 to 200, a read must lie more than 327.675 beyond it (1 % of half the range)
// and more than 200 (twice the spread): 600 steps, 500 does not. Of several axes that step, the
// furthest beyond wins.
int RestMeasure::Stretch::stepOf(const Reading& r) const {
    int axis = -1;
    double furthest = 0;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        if (!(known & (1u << i))) continue;
        double beyond = r.axes[i] > high[i]  ? r.axes[i] - high[i]
                        : r.axes[i] < low[i] ? low[i] - r.axes[i]
                                             : 0;
        if (percentOfHalf(beyond) > kStepPercent && beyond > kStepFactor * (high[i] - low[i]) &&
            beyond > furthest) {
            axis = i;
            furthest = beyond;
        }
    }
    return axis;
}

Rest RestMeasure::Stretch::rest(int axis, double end) const {
    Rest r;
    r.start = start;
    r.seconds = end - start;
    double settleAt = start + kSettleSeconds;
    if (settled) {
        // The last value has held since lastT, so it is weighed up to end. When end is settleAt
        // itself no time has passed to divide by, and the last value stands in for the mean.
        double sum = weighted[axis] + last[axis] * (end - lastT);
        r.value = end > settleAt ? sum / (end - settleAt) : last[axis];
        r.low = settledLow[axis];
        r.high = settledHigh[axis];
    } else {
        // No read since the settling moment: the last value held throughout.
        r.value = r.low = r.high = last[axis];
    }
    r.found = (known & (1u << axis)) && r.seconds >= kRestSeconds &&
              fabs(percentOfHalf(r.value)) <= kRestLimitPercent;
    return r;
}

void RestMeasure::feed(const Reading& r) {
    if (open_ && r.axesKnown != stretch_.known) close(r.t);
    if (!open_) {
        open_ = true;
        stretch_.begin(r);
        return;
    }
    // Decided before the band test below, since confirming replaces stretch_ and r must then be
    // tested against the new one. From a range of 0 to 100, a read of 1100 puts the middle at 600:
    // 500 within kStepSeconds is back. After kStepSeconds even a read that is back confirms, as
    // the value before it held until then.
    if (stepping_) {
        int v = r.axes[stepAxis_];
        bool back = stepUp_ ? v <= stepMiddle_ : v >= stepMiddle_;
        // Past the middle until now for kStepSeconds (the stick was left
        // there), or moved on or stepped again: the step was one. Shaking
        // came back: the jump was part of the rest.
        bool stayed = r.t - stepT_ >= kStepSeconds;
        if (stayed || (!back && (!stretch_.holds(r) || after_.stepOf(r) >= 0))) {
            confirmStep();
        } else if (back) {
            stepping_ = false;
        }
    }
    if (!stretch_.holds(r)) {
        close(r.t);
        open_ = true;
        stretch_.begin(r);
        return;
    }
    // Asked before r is added, which would widen the range to take r in. No second step is looked
    // for while one is undecided.
    int axis = stepping_ ? -1 : stretch_.stepOf(r);
    if (axis >= 0) {
        stepping_ = true;
        before_ = stretch_;
        stepT_ = r.t;
        stepAxis_ = axis;
        stepUp_ = r.axes[axis] > stretch_.high[axis];
        int edge = stepUp_ ? stretch_.high[axis] : stretch_.low[axis];
        stepMiddle_ = (edge + r.axes[axis]) / 2.0;
        after_.begin(r);
    } else if (stepping_) {
        after_.add(r);
    }
    // stretch_ takes the reads of an undecided step too, so nothing has to be restored if the axis
    // comes back; before_ is the copy without them.
    stretch_.add(r);
}

void RestMeasure::confirmStep() {
    // The stretch before ends at stepT_, where after_ began, so the two rests meet without a gap.
    offer(before_, stepT_);
    stretch_ = after_;
    stepping_ = false;
}

void RestMeasure::interrupt(double t) {
    if (open_) close(t);
}

void RestMeasure::offer(const Stretch& s, double end) {
    for (int i = 0; i < rec::kAxisCount; ++i) {
        Rest r = s.rest(i, end);
        if (!r.found) continue;
        // A tie keeps the earlier rest; the latest is replaced however short the new one is.
        if (r.seconds > longest_[i].seconds) longest_[i] = r;
        latest_[i] = r;
    }
}

void RestMeasure::close(double t) {
    // A step still under way at the end: the axis never came back.
    if (stepping_) confirmStep();
    offer(stretch_, t);
    open_ = false;
}

Rest RestMeasure::rest(int axis, double now, RestPick pick) const {
    Rest best = pick == RestPick::longest ? longest_[axis] : latest_[axis];
    if (!open_ || now < stretch_.lastT) return best;
    // An undecided step is answered as if confirmed, but nothing is stored: should the axis come
    // back, later calls see one joined stretch again.
    const Stretch& current = stepping_ ? after_ : stretch_;
    Rest before = stepping_ ? before_.rest(axis, stepT_) : Rest();
    Rest under = current.rest(axis, now);
    if (pick == RestPick::latest) {
        return under.found ? under : before.found ? before : best;
    }
    for (const Rest& r : {before, under}) {
        if (r.found && r.seconds > best.seconds) best = r;
    }
    return best;
}

}  // namespace measures
