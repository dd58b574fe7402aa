#include "measures/read_measure.h"

#include <algorithm>

#include "measures/thresholds.h"

namespace measures {

void ReadMeasure::read(double t, int jump) {
    ++reads_;
    if (havePrevious_) {
        double interval = t - previous_;
        intervals_.push_back(static_cast<float>(interval));
        if (interval > worst_.seconds) worst_ = {previous_, interval};
        if (interval > kStallSeconds && jump > kRestBand) holes_.push_back({previous_, interval});
    }
    havePrevious_ = true;
    previous_ = t;
}

void ReadMeasure::recorderGap(double t, double seconds) {
    gaps_.push_back({t - seconds, seconds});
}

double ReadMeasure::medianInterval() const {
    if (intervals_.empty()) return 0;
    if (sorted_.size() != intervals_.size()) {
        sorted_ = intervals_;
        std::sort(sorted_.begin(), sorted_.end());
    }
    return sorted_[sorted_.size() / 2];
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
