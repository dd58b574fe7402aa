/*
 * Sorts the time between reads into bins that widen in proportion, so the median can be had
 * without keeping each interval. Axis holes and recorder gaps are only stored as they arrive;
 * stalls() judges them when asked, against the median as it stands then, so its answer can change
 * as reads come in.
 */
#include "measures/read_measure.h"

#include <math.h>
#include <stdlib.h>

#include "measures/thresholds.h"

namespace measures {

void ReadMeasure::read(double t) {
    ++reads_;
    if (havePrevious_) {
        double interval = t - previous_;
        int bin = 0;
        // Shorter intervals, zero included, stay in bin 0 and never reach the logarithm. 0.01 s is
        // 100 times kIntervalLeast: log(100) / log(1.01) is 462.8, so bin 463.
        if (interval >= kIntervalLeast) {
            bin = 1 + static_cast<int>(log(interval / kIntervalLeast) / log1p(kIntervalStep));
            bin = bin < kIntervalBins ? bin : kIntervalBins - 1;
        }
        ++intervals_;
        ++count_[bin];
        sum_[bin] += interval;
        if (interval > worst_.seconds) worst_ = {previous_, interval};
    }
    havePrevious_ = true;
    previous_ = t;
}

void ReadMeasure::axisHole(const AxisHole& hole) {
    holes_.push_back(hole);
}

void ReadMeasure::recorderGap(double t, double seconds) {
    // t is when the gap ended, so its span starts that many seconds earlier.
    gaps_.push_back({t - seconds, seconds});
}

double ReadMeasure::medianInterval() const {
    // The upper median of the intervals, as sorting them would give.
    long long below = intervals_ / 2;
    // Of four intervals, below starts at 2 and leads to the bin of the third shortest.
    for (int i = 0; i < kIntervalBins && intervals_ > 0; ++i) {
        if (count_[i] > below) return sum_[i] / count_[i];
        below -= count_[i];
    }
    return 0;
}

namespace {

bool overlap(const Span& a, const Span& b) {
    return a.start < b.end() && b.start < a.end();
}

int sign(int n) {
    return (n > 0) - (n < 0);
}

}  // namespace

std::vector<AxisHole> ReadMeasure::stalls() const {
    std::vector<AxisHole> found;
    double median = medianInterval();
    for (const AxisHole& hole : holes_) {
        int jump = hole.to - hole.from;
        if (hole.span.seconds < kStallIntervals * median || abs(jump) <= kRestBand) continue;
        // Moving into the hole: at the read rate, the way it jumped, and
        // about as fast across the hole as before it.
        double before = hole.stepSeconds + hole.stepBeforeSeconds;
        // stepSeconds > 0 comes first, so before is not zero when divided by. A jump of 6000 in
        // 0.5 s is 12000 a second; after two steps of 400 in 0.04 s (20000 a second) that is over
        // half, so moving.
        bool moving = hole.stepSeconds > 0 &&
                      hole.stepSeconds <= kStallIntervals * median + kTimeResolution / 2 &&
                      sign(hole.step) == sign(jump) && sign(hole.stepBefore) == sign(jump) &&
                      abs(jump) / hole.span.seconds >=
                          kStallSpeedShare * abs(hole.step + hole.stepBefore) / before;
        if (!moving) continue;
        bool recorders = false;
        for (const Span& gap : gaps_) recorders = recorders || overlap(gap, hole.span);
        if (recorders) continue;
        bool merged = false;
        for (AxisHole& f : found) {
            if (!overlap(f.span, hole.span)) continue;
            if (abs(jump) > abs(f.to - f.from)) f = hole;
            merged = true;
        }
        if (!merged) found.push_back(hole);
    }
    return found;
}

}  // namespace measures
