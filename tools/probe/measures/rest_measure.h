// Rest: a stretch of at least kRestSeconds in which every axis of the device
// stays within a band kRestBand wide (the device left alone; one axis still
// while another moves is not at rest) and no axis steps: a stretch ends at a
// read that takes an axis beyond the stretch's range by more than
// kStepPercent of half the range and kStepFactor times the spread so far,
// when the axis does not come back within kStepSeconds (a stick moved and
// left there is two rests, not noise; shaking comes back). An axis's rest
// counts only within
// kRestLimitPercent of the centre: a throttle left open rests nowhere, the
// stick beside it still does.
#pragma once

#include "measures/reading.h"

namespace measures {

struct Rest {
    bool found = false;
    // The time-weighted mean, least and greatest value once settled
    // (kSettleSeconds after the stretch's start).
    double value = 0;
    int low = 0, high = 0;
    double start = 0, seconds = 0;

    int spread() const { return high - low; }
    double offsetPercent() const;    // from the centre, of half the range (signed)
    double noisePercent() const;     // half the spread, of half the range
    double deadZonePercent() const;  // what a dead zone must cover to read centre
    bool drifts() const;
    bool noisy() const;
};

// Which of an axis's rests to report: the longest until now (the analysis of
// a whole recording: the best measured), or the latest (the live view: the
// rest under way once it is one, else the last one that ended).
enum class RestPick {
    longest,
    latest
};

class RestMeasure {
public:
    // Every read, or each moment something changed: values hold until the next.
    void feed(const Reading& reading);
    // The device went away or stopped reading: the stretch ends at t.
    void interrupt(double t);

    // The axis's rest until now, the stretch still open counted to now.
    Rest rest(int axis, double now, RestPick pick) const;

private:
    // The reads of one stretch, each value held until the next read.
    struct Stretch {
        double start = 0, lastT = 0;
        unsigned known = 0;  // the axes the stretch follows
        int last[rec::kAxisCount] = {}, low[rec::kAxisCount] = {}, high[rec::kAxisCount] = {};
        // From kSettleSeconds after the start on, once a read is past it:
        // what the rest reports.
        bool settled = false;
        int settledLow[rec::kAxisCount] = {}, settledHigh[rec::kAxisCount] = {};
        double weighted[rec::kAxisCount] = {};

        void begin(const Reading& r);
        bool holds(const Reading& r) const;  // within the band on every axis
        void add(const Reading& r);
        // The axis r steps on beyond the stretch's range, or -1.
        int stepOf(const Reading& r) const;
        Rest rest(int axis, double end) const;
    };

    void offer(const Stretch& s, double end);
    void close(double t);
    void confirmStep();

    bool open_ = false;
    Stretch stretch_;
    // A step under way: the stretch before it, ending at stepT_, and the one
    // after it, which become two when the axis stays past the step's middle
    // (stepMiddle_, on the side stepUp_ says) for kStepSeconds.
    bool stepping_ = false;
    Stretch before_, after_;
    double stepT_ = 0;
    int stepAxis_ = 0;
    bool stepUp_ = false;
    double stepMiddle_ = 0;
    Rest longest_[rec::kAxisCount], latest_[rec::kAxisCount];
};

}  // namespace measures
