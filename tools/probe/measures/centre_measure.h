// One axis: whether it springs back to a centre, told from where it holds
// still: longest at an end of its travel (a trigger let go; a stick held at
// its edge for a while rests longer at its centre), or back where it rested
// after being pushed away (a stick, a rudder, two triggers on one axis).
#pragma once

namespace measures {

class CentreMeasure {
public:
    void feed(double t, int value);
    // The device went away: the still stretch under way ends at t.
    void interrupt(double t);

    // Until now, the still stretch under way counted to now.
    bool restsAtEnd(double now) const { return closedAt(now).atEnd_; }
    bool sprungBack(double now) const { return closedAt(now).sprung_; }

private:
    CentreMeasure closedAt(double now) const;
    void close(double t);
    void place(double value, double seconds);

    bool open_ = false;
    double start_ = 0;
    int low_ = 0, high_ = 0;
    double longest_ = 0;  // the longest still stretch's length
    bool atEnd_ = false;  // whether that one is at an end
    bool sprung_ = false;
    bool haveHome_ = false;  // a still place within kRestLimitPercent of the centre
    double home_ = 0;
    int furthest_ = 0;  // from home since it was found
};

}  // namespace measures
