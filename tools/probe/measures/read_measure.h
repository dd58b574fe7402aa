// A device's reads: their interval and the stalls among them.
#pragma once

#include <vector>

namespace measures {

struct Span {
    double start = 0, seconds = 0;
    double end() const { return start + seconds; }
};

class ReadMeasure {
public:
    // A read at t; jump: the most any axis moved since the read before.
    void read(double t, int jump);
    // The device went away: the next read starts afresh.
    void interrupt() { havePrevious_ = false; }
    // The recorder's own gap in its reads (it was late, not the device),
    // which no stall overlapping it is blamed on the device for.
    void recorderGap(double t, double seconds);

    int reads() const { return reads_; }
    double medianInterval() const;  // 0 before two reads
    Span worstInterval() const { return worst_; }
    const std::vector<Span>& recorderGaps() const { return gaps_; }
    // Holes longer than kStallSeconds and kStallIntervals median intervals
    // across which an axis jumped by more than kRestBand, outside the
    // recorder's gaps.
    std::vector<Span> stalls() const;

private:
    bool havePrevious_ = false;
    double previous_ = 0;
    int reads_ = 0;
    std::vector<float> intervals_;
    mutable std::vector<float> sorted_;  // intervals_ sorted, for the median
    Span worst_;
    std::vector<Span> holes_, gaps_;
};

}  // namespace measures
