/*
 * Keeps, for each direction sector, the read that got furthest from the centre, and judges the
 * gate's shape from those radii. Only feed changes the sectors; the ratios and the shape are
 * worked out afresh at each call, so they can be asked for at any time.
 */
#include "measures/stick_measure.h"

#include <math.h>

namespace measures {

namespace {
constexpr double kTurn = 6.283185307179586;  // radians in a full turn
}  // namespace

void StickMeasure::feed(int x, int y) {
    double fx = x / kHalfRange, fy = y / kHalfRange;
    double radius = sqrt(fx * fx + fy * fy);
    // The centre has no direction; atan2 would give 0 and mark sector 0 as reached.
    if (radius == 0) return;
    double angle = atan2(fy, fx);
    if (angle < 0) angle += kTurn;
    // A direction of 50 degrees gives 50 / 11.25 = 4.4, sector 4. The remainder brings an angle
    // rounded up to a full turn back to sector 0.
    int i = static_cast<int>(angle / (kTurn)*kGateSectors) % kGateSectors;
    GatePoint& p = gate_[i];
    if (!p.reached || radius > p.radius) {
        p.reached = true;
        p.radius = radius;
        p.x = x;
        p.y = y;
    }
}

int StickMeasure::sectorsReached() const {
    int n = 0;
    for (const GatePoint& p : gate_) n += p.reached && p.radius >= kGatePushed;
    return n;
}

double StickMeasure::leastRadius() const {
    double least = 0;
    bool first = true;
    for (const GatePoint& p : gate_) {
        // A direction not yet reached counts as 0, so the least radius, and with it the roundness,
        // stays 0 until every sector has a read.
        double r = p.reached ? p.radius : 0;
        if (first || r < least) least = r;
        first = false;
    }
    return least;
}

double StickMeasure::greatestRadius() const {
    double greatest = 0;
    for (const GatePoint& p : gate_)
        greatest = p.reached && p.radius > greatest ? p.radius : greatest;
    return greatest;
}

double StickMeasure::roundness() const {
    double greatest = greatestRadius();
    return greatest > 0 ? leastRadius() / greatest : 0;
}

double StickMeasure::squareRatio() const {
    // Each sector's middle direction, folded into 0..45 degrees from the
    // nearest axis: the nearest eighth to an axis against the nearest
    // eighth to a diagonal.
    double axes = 0, diagonals = 0;
    int nAxes = 0, nDiagonals = 0;
    for (int i = 0; i < kGateSectors; ++i) {
        // With 32 sectors the middles lie 5.6, 16.9, 28.1 and 39.4 degrees from an axis: the first
        // group counts as axes, the last as diagonals, eight sectors each.
        double degrees = fmod((i + 0.5) * 360.0 / kGateSectors, 90.0);
        double fromAxis = degrees > 45 ? 90 - degrees : degrees;
        if (fromAxis < 45.0 / 4) {
            axes += gate_[i].radius;
            ++nAxes;
        } else if (fromAxis > 45.0 * 3 / 4) {
            diagonals += gate_[i].radius;
            ++nDiagonals;
        }
    }
    return axes > 0 ? (diagonals / nDiagonals) / (axes / nAxes) : 0;
}

GateShape StickMeasure::shape() const {
    if (sectorsReached() < kGateSectors) return GateShape::notPushedRound;
    // Tested before roundness, since a full square's least radius is about 0.71 of its greatest
    // and would pass for uneven.
    if (squareRatio() >= kSquareRatio) return GateShape::square;
    return roundness() < kRoundness ? GateShape::uneven : GateShape::round;
}

const char* gateShapeName(GateShape shape) {
    switch (shape) {
        case GateShape::notPushedRound:
            return "not pushed round";
        case GateShape::round:
            return "round";
        case GateShape::uneven:
            return "uneven";
        case GateShape::square:
            return "square";
    }
    return "";
}

}  // namespace measures
