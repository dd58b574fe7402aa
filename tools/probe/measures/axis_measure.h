// One axis: the range it reached and its rest (see thresholds.h), fed one
// value at a time.
#pragma once

namespace measures {

struct Rest {
    bool found = false;
    double value = 0;       // the time-weighted mean over the stretch
    int low = 0, high = 0;  // the stretch's least and greatest value
    double start = 0, seconds = 0;

    int spread() const { return high - low; }
    double offsetPercent() const;    // from the centre, of half the range (signed)
    double noisePercent() const;     // half the spread, of half the range
    double deadZonePercent() const;  // what a dead zone must cover to read centre
    bool drifts() const;
    bool noisy() const;
};

class AxisMeasure {
public:
    // The axis read value at t (every read, or each change: a value holds
    // until the next).
    void feed(double t, int value);
    // The device went away or stopped reading: the stretch ends at t.
    void interrupt(double t);

    bool seen() const { return seen_; }
    int min() const { return min_; }
    int max() const { return max_; }
    int last() const { return last_; }
    double reachedPercent() const;  // (max - min) of the whole range
    // The weaker of the ways pushed past kPushedPercent, of half the range;
    // 100 when neither was.
    double reachPercent() const;
    bool shortOfReach() const;
    bool moved() const;  // beyond a rest band in all
    // The longest rest until now, the stretch still open counted to now.
    Rest rest(double now) const;

private:
    void close(double t);
    Rest stretch(double end) const;

    bool seen_ = false, open_ = false;
    int min_ = 0, max_ = 0, last_ = 0;
    double lastT_ = 0;
    // The stretch being read.
    double start_ = 0, weighted_ = 0;
    int low_ = 0, high_ = 0;
    Rest best_;
};

}  // namespace measures
