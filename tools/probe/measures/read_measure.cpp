/*
 * Counts the intervals between reads in fixed bins and keeps apart the long ones across which an
 * axis jumped. Which of those are stalls is decided only when asked, since the median and the
 * recorder's gaps they are judged by may still change.
 */
#include "measures/read_measure.h"

#include <math.h>

#include "measures/thresholds.h"

namespace measures {

void ReadMeasure::read(double t, int jump) {
    ++reads_;
    if (havePrevious_) {
        double interval = t - previous_;
        int bin = 0;
        if (interval >= kIntervalLeast) {
            // The bin is the number of 1 % steps above kIntervalLeast: 0.001 s is ten times it,
            // log(10) / log(1.01) is 231.4, so bin 232.
            bin = 1 + static_cast<int>(log(interval / kIntervalLeast) / log1p(kIntervalStep));
            bin = bin < kIntervalBins ? bin : kIntervalBins - 1;
        }
        ++intervals_;
        ++count_[bin];
        sum_[bin] += interval;
        if (interval > worst_.seconds) worst_ = {previous_, interval};
        if (interval > kStallSeconds && jump > kRestBand) holes_.push_back({previous_, interval});
    }
    havePrevious_ = true;
    previous_ = t;
}

void ReadMeasure::recorderGap(double t, double seconds) {
    // t is the gap's end, so its start is reckoned back.
    gaps_.push_back({t - seconds, seconds});
}

double ReadMeasure::medianInterval() const {
    // The upper median of the intervals, as sorting them would give.
    long long below = intervals_ / 2;
    for (int i = 0; i < kIntervalBins && intervals_ > 0; ++i) {
        // With counts 1 and 3, below starts at 2, drops to 1, and the second bin holds the median.
        if (count_[i] > below) return sum_[i] / count_[i];
        below -= count_[i];
    }
    return 0;
}

std::vector<Span> ReadMeasure::stalls() const {
    std::vector<Span> found;
    double median = medianInterval();
    for (const Span& hole : holes_) {
        if (hole.seconds < kStallIntervals * median) continue;
        bool recorders = false;
        for (const Span& gap : gaps_) {
            recorders = recorders || (gap.start < hole.end() && hole.start < gap.end());
        }
        if (!recorders) found.push_back(hole);
    }
    return found;
}

}  // namespace measures
