// The thresholds behind every finding, written once for the analysis of a
// recording and the live view. Axis values are the library's, -32768..32767;
// a share of "half the range" is of 32767.5, the distance from the centre to
// either end.
#pragma once

namespace measures {

constexpr double kHalfRange = 32767.5;

// Rest: a stretch of at least kRestSeconds in which an axis stays within a
// band kRestBand wide. A second is longer than any pause in a deliberate
// movement and shorter than anyone leaves a stick alone when asked to; 2048
// (3 % of the range) holds the worst noise we name (kNoisePercent several
// times over) while a moving stick leaves it within a few reads.
constexpr double kRestSeconds = 1.0;
constexpr int kRestBand = 2048;
// A stretch further than this share of half the range from the centre is a
// hold (a throttle left open, a stick pushed and kept there), not a rest:
// drift is a few per cent, a hold is well past it.
constexpr double kRestLimitPercent = 25.0;

// Drift: a rest further from the centre than this share of half the range.
// Hosts' dead zones start around 5 %; 2 % is what a healthy stick rests
// within and what a player begins to feel.
constexpr double kDriftPercent = 2.0;
// Noise: half the spread at rest beyond this share of half the range. A
// healthy potentiometer or hall sensor shakes by a few tenths of a per cent.
// A step ends a rest (below), so the spread is the shaking alone.
constexpr double kNoisePercent = 0.5;
// A stretch also ends at a step: a read that takes an axis beyond the
// stretch's range by more than kStepPercent of half the range and
// kStepFactor times the stretch's spread so far, and after which the axis
// stays past the step's middle for kStepSeconds (shaking comes back within a
// read or two, a stick moved and left there does not). kStepPercent is twice
// kNoisePercent: a smaller jump could not make a rest noisy by itself; a jump
// twice the spread stands clear of the shaking before it.
constexpr double kStepPercent = 2 * kNoisePercent;
constexpr double kStepFactor = 2.0;
constexpr double kStepSeconds = 0.1;

// Reach: each way an axis was pushed past kPushedPercent must get to
// kReachPercent of half the range; a worn or miscalibrated stick stops short.
constexpr double kPushedPercent = 25.0;
constexpr double kReachPercent = 95.0;

// Gate: the stick's radius (1 at the edge of the library's range on one
// axis) reached in each of kGateSectors directions. It was pushed round
// when every sector reached kGatePushed. The gate is square when the
// sectors nearest the diagonals reach kSquareRatio times the sectors nearest
// the axes (a square gives 1.29 with 32 sectors, a circle 1); a round gate
// is uneven when its least radius is under kRoundness of its greatest.
constexpr int kGateSectors = 32;
constexpr double kGatePushed = 0.5;
constexpr double kSquareRatio = 1.15;
constexpr double kRoundness = 0.9;
// Z/Rz count as a stick when at least this share of the reads that moved
// either moved both (X/Y and Rx/Ry always do).
constexpr double kTogetherShare = 0.25;

// Chatter: a press or release no longer than kChatterSeconds, at any read
// rate: a switch's contacts bounce for a few milliseconds as they close or
// open, no finger makes a press that short (a fast tap lasts 25 ms or more).
// A read rate slower than one read in kChatterSeconds cannot show a bounce
// shorter than its read: the report says so. kTimeResolution is the
// recording's (its times are in milliseconds): a length within half of it
// of the bound is at the bound.
constexpr double kChatterSeconds = 0.010;
constexpr double kTimeResolution = 0.001;
// Stuck: held for the whole recording, or for longer than kStuckSeconds, as
// no one holds a button while showing what goes wrong. A button still held
// when the recording ends is said so, and is no fault by itself: the
// recording was stopped with a finger on it.
constexpr double kStuckSeconds = 60.0;

// Stall: an axis that went unreported for longer than kStallSeconds and
// kStallIntervals median read intervals while it was moving, and is found
// more than kRestBand further on after it. Moving: its last two changes
// before the hole came within kStallIntervals median intervals of each other
// and went the way of the jump, and the jump covers the hole at least
// kStallSpeedShare of the speed before it. A control held still (at its edge,
// or at a centre a pad's firmware reports exactly) and then let go or moved
// on also leaves a hole and a jump, but goes back the way it came, or covers
// the hole far slower than it moved: it stopped, its reports did not.
constexpr double kStallSeconds = 0.25;
constexpr double kStallIntervals = 3.0;
constexpr double kStallSpeedShare = 0.5;

// Centre: only a control that springs back to a centre can drift from it.
// S0 and S1 are sliders. An axis that spends longer still beyond kEndPercent
// of half the range than anywhere else, in the device's still stretches of
// kRestSeconds (every axis within kRestBand, as for a rest), is a trigger
// let go: it rests at an end of its travel, where a stick rests at its
// centre for longer than anyone holds it at its edge. Z and Rz have a centre when they move as a
// stick together, or once seen to spring back: moved further than
// kPushedPercent from a rest within kRestLimitPercent of the centre and
// back within kRestBand of it; else they are a throttle, a trigger or a
// lever left where a hand put it. A control with no centre gets no drift,
// noise or reach findings: where it holds is where it was put, and a
// trigger pressed part-way is not short of its reach.
constexpr double kEndPercent = 90.0;

// Settling: a rest's spread and mean leave out its first kSettleSeconds, in
// which a stick let go springs back and shakes out; after it, what shakes is
// the sensor. A rest still needs kRestSeconds in all.
constexpr double kSettleSeconds = 0.25;

}  // namespace measures
