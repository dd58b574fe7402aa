// A device's reads: their interval and the stalls among them, in a fixed
// room however long the device is read: the intervals are counted in bins
// kIntervalStep apart in proportion (the median is the mean of the bin that
// holds it, so within that share of the exact median, and the exact median
// when the intervals in its bin are alike, as a recording's milliseconds
// are); the worst interval is kept exactly.
#pragma once

#include <stdint.h>

#include <vector>

namespace measures {

struct Span {
    double start = 0, seconds = 0;
    double end() const { return start + seconds; }
};

// An axis unreported for a while and found far on after it: a stall when it
// was moving into the hole (see kStallSeconds).
struct AxisHole {
    Span span;  // from its last change before the hole to the one after
    int axis = 0;
    int from = 0, to = 0;  // its value before and after the hole
    // Its last two changes before the hole, signed, and how long each took.
    int step = 0, stepBefore = 0;
    double stepSeconds = 0, stepBeforeSeconds = 0;
};

class ReadMeasure {
public:
    // A read at t with a change.
    void read(double t);
    // An axis's hole longer than kStallSeconds, for stalls() to judge once
    // the median interval is known.
    void axisHole(const AxisHole& hole);
    // The device went away: the next read starts afresh.
    void interrupt() { havePrevious_ = false; }
    // The recorder's own gap in its reads (it was late, not the device),
    // which no stall overlapping it is blamed on the device for.
    void recorderGap(double t, double seconds);

    int reads() const { return reads_; }
    double medianInterval() const;  // 0 before two reads
    // Bin i holds the intervals from kIntervalLeast * (1 + kIntervalStep)^(i - 1)
    // to the next; bin 0 those shorter, the last those longer.
    static constexpr double kIntervalLeast = 1e-4, kIntervalStep = 0.01;
    static constexpr int kIntervalBins = 1400;  // to beyond 100 s
    Span worstInterval() const { return worst_; }
    const std::vector<Span>& recorderGaps() const { return gaps_; }
    // The axis holes that are stalls by kStallSeconds' definition, outside
    // the recorder's gaps; of holes that overlap, the one that jumped
    // furthest.
    std::vector<AxisHole> stalls() const;

private:
    bool havePrevious_ = false;
    double previous_ = 0;
    int reads_ = 0;
    long long intervals_ = 0;
    uint32_t count_[kIntervalBins] = {};
    double sum_[kIntervalBins] = {};
    Span worst_;
    std::vector<AxisHole> holes_;
    std::vector<Span> gaps_;
};

}  // namespace measures
