// One axis: the range it reached, fed one value at a time.
#pragma once

namespace measures {

class AxisMeasure {
public:
    void feed(int value);

    bool seen() const { return seen_; }
    int min() const { return min_; }
    int max() const { return max_; }
    double reachedPercent() const;  // (max - min) of the whole range
    // The weaker of the ways pushed past kPushedPercent, of half the range;
    // 100 when neither was.
    double reachPercent() const;
    bool shortOfReach() const;  // of an axis that moved

    bool moved() const;  // beyond a rest band in all

private:
    bool seen_ = false;
    int min_ = 0, max_ = 0;
};

}  // namespace measures
