// Whether each axis springs back to a centre, told from where it holds still
// while the device is left alone: mostly at an end of its travel (a trigger
// let go; a stick rests longer at its centre than anyone holds it at its
// edge), or back where it rested after being pushed away (a stick, a rudder,
// two triggers on one axis).
#pragma once

#include "measures/reading.h"

namespace measures {

class CentreMeasure {
public:
    void feed(const Reading& reading);
    // The device went away: the still stretch under way ends at t.
    void interrupt(double t);

    // Until now, the still stretch under way counted to now.
    bool restsAtEnd(int axis, double now) const;
    bool sprungBack(int axis, double now) const { return closedAt(now).axes_[axis].sprung; }

private:
    struct Axis {
        double atEnd = 0, elsewhere = 0;  // seconds still there
        bool haveHome = false;            // a still place within kRestLimitPercent of the centre
        int home = 0;                     // whole: a read costs no conversion
        int furthest = 0;                 // from home since it was found
        bool sprung = false;
    };

    CentreMeasure closedAt(double now) const;
    void close(double t);

    // The device's still stretch: every axis it follows within kRestBand.
    bool open_ = false;
    double start_ = 0;
    unsigned known_ = 0;
    int low_[rec::kAxisCount] = {}, high_[rec::kAxisCount] = {};
    Axis axes_[rec::kAxisCount];
};

}  // namespace measures
