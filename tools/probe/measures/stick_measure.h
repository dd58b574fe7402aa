// A stick (two axes moved as one): the gate it reached, per direction.
#pragma once

#include "measures/thresholds.h"

namespace measures {

struct GatePoint {
    bool reached = false;
    double radius = 0;  // 1: the edge of the library's range on one axis
    int x = 0, y = 0;   // the read that reached it
};

enum class GateShape {
    notPushedRound,  // some direction short of kGatePushed
    round,
    uneven,  // round, but its least radius under kRoundness of its greatest
    square
};

class StickMeasure {
public:
    void feed(int x, int y);

    // Sector i covers the directions from i to i + 1 times 360 / kGateSectors
    // degrees, counted from +X towards +Y (the library's Y grows downward).
    const GatePoint& sector(int i) const { return gate_[i]; }
    int sectorsReached() const;  // reaching kGatePushed
    double leastRadius() const;
    double greatestRadius() const;
    double roundness() const;    // least over greatest radius
    double squareRatio() const;  // the diagonals' radius over the axes'
    GateShape shape() const;

private:
    GatePoint gate_[kGateSectors];
};

const char* gateShapeName(GateShape shape);

}  // namespace measures
