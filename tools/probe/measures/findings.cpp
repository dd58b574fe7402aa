/*
 * Words what a JoystickMeasure has gathered as lines to read: findingsOf for faults, notesOf for
 * what is none. Each helper goes through one sort of control, asks the measure whether a limit was
 * crossed, and appends a Finding with its kind, control, time and message. The measure is only
 * read, so it can be asked again with a later now.
 */
#include "measures/findings.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace measures {

namespace {

// A finding's line; printf's checks of the pattern against the values are
// worth the C-style variadic function.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...) {  // NOLINT(cert-dcl50-cpp): see above
    // vsnprintf cuts a longer message at 399 characters and still ends it with a zero, so text is
    // a valid string either way.
    char text[400];
    va_list args;
    va_start(args, pattern);
    vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Drift and noise are judged on the rest that pick chooses, reach on everything the axis was fed,
// so one axis can give up to three findings.
void axisFindings(const JoystickMeasure& m, double now, RestPick pick, std::vector<Finding>* out) {
    for (int i = 0; i < rec::kAxisCount; ++i) {
        const AxisMeasure& axis = m.axis(i);
        // An axis that was never fed still has a min and max of 0, which would read as a real
        // position.
        if (!axis.seen()) continue;
        const char* name = rec::kAxisNames[i];
        // Where a control with no centre holds is where it was put.
        if (!m.hasCentre(i)) continue;
        Rest rest = m.rest(i, now, pick);
        if (rest.drifts()) {
            out->push_back(
                {"drift", name, rest.start,
                 format(
                     "drift: %s rests at %.0f, %.1f %% of half its range off centre, beyond %g %%",
                     name, rest.value, rest.offsetPercent(), kDriftPercent)});
        }
        // The spread is halved for the message: one of 20 is told as 10 each way.
        if (rest.noisy()) {
            out->push_back(
                {"noise", name, rest.start,
                 format("noise: %s shakes by %.0f each way at rest (%d..%d), %.1f %% of half its "
                        "range, beyond %g %%: it needs a dead zone of %.1f %%",
                        name, rest.spread() / 2.0, rest.low, rest.high, rest.noisePercent(),
                        kNoisePercent, rest.deadZonePercent())});
        }
        if (axis.shortOfReach()) {
            out->push_back(
                {"reach", name, -1,
                 format("reach: %s reaches %d..%d: one way only %.1f %% of half its range, "
                        "short of %g %%",
                        name, axis.min(), axis.max(), axis.reachPercent(), kReachPercent)});
        }
    }
}

// Pairs that isStick turns down are passed over, since a gate's shape means something only when
// one stick moves both axes. A stick gives at most one finding, as shape has a single value.
void stickFindings(const JoystickMeasure& m, std::vector<Finding>* out) {
    for (int k = 0; k < kStickCount; ++k) {
        if (!m.isStick(k)) continue;
        const StickMeasure& stick = m.stick(k);
        std::string name = stickName(k);
        if (stick.shape() == GateShape::square) {
            out->push_back({"squareGate", name, -1,
                            format("square gate: %s's diagonals reach %.2f times as far as its "
                                   "axes, beyond %g",
                                   name.c_str(), stick.squareRatio(), kSquareRatio)});
        } else if (stick.shape() == GateShape::uneven) {
            out->push_back({"unevenGate", name, -1,
                            format("uneven gate: %s's least radius is %.2f of its greatest, "
                                   "under %g",
                                   name.c_str(), stick.roundness(), kRoundness)});
        }
    }
}

void buttonFindings(const JoystickMeasure& m, double now, std::vector<Finding>* out) {
    for (int i = 0; i < rec::kMaxButtons; ++i) {
        const ButtonMeasure& b = m.button(i);
        std::string name = "button " + std::to_string(i);
        // Short presses and short releases share this count, so 1 is worded "press or release" and
        // 3 "presses or releases".
        int chatters = b.chatters();
        if (chatters > 0) {
            out->push_back({"chatter", name, -1,
                            format("chatter: %s made %d press%s or release%s of %.0f ms or less, "
                                   "as a bouncing contact does: no finger is that quick",
                                   name.c_str(), chatters, chatters == 1 ? "" : "es",
                                   chatters == 1 ? "" : "s", kChatterSeconds * 1000)});
        }
        // A button held since the first read has no known start, so its message gives no length.
        // Otherwise the length runs from the press: down at 2.00 s with now at 12.50 s is told as
        // 10.50 s, if that is beyond kStuckSeconds.
        if (b.stuck(now)) {
            out->push_back(
                {"stuck", name, b.downSince(),
                 b.downSinceFirstRead()
                     ? format("stuck button: %s is held for the whole recording", name.c_str())
                     : format("stuck button: %s is held from %.2f s to the end, %.2f s, beyond "
                              "%g s",
                              name.c_str(), b.downSince(), now - b.downSince(), kStuckSeconds)});
        }
    }
}

void povFindings(const JoystickMeasure& m, std::vector<Finding>* out) {
    for (int i = 0; i < rec::kMaxPovs; ++i) {
        const PovMeasure& p = m.pov(i);
        // The count covers every skip, but the two directions in the message are those of the last
        // one.
        if (p.skips() == 0) continue;
        std::string name = "POV " + std::to_string(i);
        out->push_back({"povSkip", name, -1,
                        format("POV skip: %s skipped a direction %d time%s (the last from %d to %d "
                               "degrees): it moved to a direction not beside the one it showed",
                               name.c_str(), p.skips(), p.skips() == 1 ? "" : "s", p.lastSkipFrom(),
                               p.lastSkipTo())});
    }
}

// Stalls come already picked out by reads(), and are only worded here. The median interval serves
// as the yardstick in each message, turned from seconds to milliseconds: 0.008 is printed as 8.0.
void readFindings(const JoystickMeasure& m, std::vector<Finding>* out) {
    double interval = m.reads().medianInterval();
    for (const AxisHole& stall : m.reads().stalls()) {
        const char* name = rec::kAxisNames[stall.axis];
        out->push_back({"stall", name, stall.span.start,
                        format("stall: %s moved %d across %.3f s at %.2f s without a report while "
                               "it was moving (beyond %g s and %g median intervals of %.1f ms)",
                               name, abs(stall.to - stall.from), stall.span.seconds,
                               stall.span.start, kStallSeconds, kStallIntervals, interval * 1000)});
    }
    // An outage that has not ended carries the length finish gave it, so a recording's measure
    // must be finished before its findings are asked for.
    for (const Outage& o : m.outages()) {
        bool unplug = o.kind == Outage::kUnplugged;
        out->push_back({unplug ? "unplug" : "readFailure", "", o.span.start,
                        format("%s at %.2f s for %.2f s%s (any is reported)",
                               unplug ? "unplug: unplugged" : "read failure: reads fail",
                               o.span.start, o.span.seconds, o.ended ? "" : ", to the end")});
    }
}

}  // namespace

// The number is not checked here: it must be at least 0 and below kStickCount.
std::string stickName(int stick) {
    return std::string(rec::kAxisNames[kStickAxes[stick][0]]) + "/" +
           rec::kAxisNames[kStickAxes[stick][1]];
}

std::vector<Finding> notesOf(const JoystickMeasure& measure, double now) {
    std::vector<Finding> notes;
    for (int i = 0; i < rec::kMaxButtons; ++i) {
        const ButtonMeasure& b = measure.button(i);
        // heldAtEnd leaves out stuck buttons, so for the same now a button gets either this note
        // or the stuck finding, not both.
        if (!b.heldAtEnd(now)) continue;
        std::string name = "button " + std::to_string(i);
        notes.push_back({"heldAtEnd", name, b.downSince(),
                         format("%s was still held when the recording ended, %.1f s", name.c_str(),
                                now - b.downSince())});
    }
    double interval = measure.reads().medianInterval();
    // The same limit as a button's chatter test, half a time step included: once reads lie further
    // apart than this, even a press seen in a single read is too long to count.
    if (interval > kChatterSeconds + kTimeResolution / 2) {
        notes.push_back(
            {"slowReads", "", -1,
             format("reads %.1f ms apart cannot show a bounce shorter than a read: chatter is "
                    "seen only from %.0f ms a read",
                    interval * 1000, kChatterSeconds * 1000)});
    }
    return notes;
}

// The order of the calls is the order of the lines: axes, sticks, buttons, POVs, then stalls and
// outages. now must not lie before the last read, since held and resting times are counted up to
// it.
std::vector<Finding> findingsOf(const JoystickMeasure& measure, double now, RestPick pick) {
    std::vector<Finding> found;
    axisFindings(measure, now, pick, &found);
    stickFindings(measure, &found);
    buttonFindings(measure, now, &found);
    povFindings(measure, &found);
    readFindings(measure, &found);
    return found;
}

}  // namespace measures
