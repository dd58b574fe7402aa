// One POV (hat): the directions it showed and the moves that skipped one.
#pragma once

namespace measures {

// The eight directions a hat reports, 45 degrees apart, and centred.
constexpr int kPovDirections = 8;

class PovMeasure {
public:
    void feed(int degrees);  // -1: centred

    // Times each direction was entered (0: up, then clockwise), and centred.
    int seen(int direction) const { return seen_[direction]; }
    int centred() const { return centred_; }
    // Moves straight from one direction to another not beside it.
    int skips() const { return skips_; }
    int lastSkipFrom() const { return skipFrom_; }  // degrees
    int lastSkipTo() const { return skipTo_; }

private:
    bool seenAny_ = false;
    int last_ = -1;
    int seen_[kPovDirections] = {};
    int centred_ = 0, skips_ = 0, skipFrom_ = -1, skipTo_ = -1;
};

}  // namespace measures
