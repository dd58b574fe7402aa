// Rest: a stretch of at least kRestSeconds in which every axis of the device
// stays within a band kRestBand wide (the device left alone; one axis still
// while another moves is not at rest). Each axis's rest is the longest such
// stretch in which it is within kRestLimitPercent of the centre: a throttle
// left open rests nowhere, the stick beside it still does.
#pragma once

#include "measures/reading.h"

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

class RestMeasure {
public:
    // Every read, or each moment something changed: values hold until the next.
    void feed(const Reading& reading);
    // The device went away or stopped reading: the stretch ends at t.
    void interrupt(double t);

    // The axis's longest rest until now, the stretch still open counted to now.
    Rest rest(int axis, double now) const;

private:
    Rest stretch(int axis, double end) const;
    void close(double t);

    bool open_ = false;
    double start_ = 0, lastT_ = 0;
    unsigned known_ = 0;  // the axes the stretch follows
    int last_[rec::kAxisCount] = {}, low_[rec::kAxisCount] = {}, high_[rec::kAxisCount] = {};
    double weighted_[rec::kAxisCount] = {};
    Rest best_[rec::kAxisCount];
};

}  // namespace measures
