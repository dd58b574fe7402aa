/*
 * Hands each read of a joystick to the measures of its axes, sticks, buttons, POVs, rests and read
 * times, and judges from them which axes have a centre and which pairs are sticks. Reads must come
 * in time order. An outage interrupts the measures that time things, so that no length spans the
 * gap; finish closes the account at the end of a recording.
 */
#include "measures/joystick_measure.h"

#include <stdlib.h>

namespace measures {

void JoystickMeasure::feed(const Reading& r) {
    for (int i = 0; i < rec::kAxisCount; ++i) {
        if (!(r.axesKnown & (1u << i))) continue;
        axes_[i].feed(r.axes[i]);
        move(i, r.t, r.axes[i]);
    }
    for (int k = 0; k < kStickCount; ++k) {
        int a = kStickAxes[k][0], b = kStickAxes[k][1];
        unsigned both = (1u << a) | (1u << b);
        if ((r.axesKnown & both) != both) continue;
        sticks_[k].feed(r.axes[a], r.axes[b]);
        // Counts the reads in which either axis changed and those in which both did; movedTogether
        // compares the two. Both axes must be known in both reads, or a change would mean nothing.
        if (k == kZRzStick && haveReading_ && (previous_.axesKnown & both) == both) {
            bool movedA = r.axes[a] != previous_.axes[a], movedB = r.axes[b] != previous_.axes[b];
            zRzEither_ += movedA || movedB;
            zRzTogether_ += movedA && movedB;
        }
    }
    // A button or POV the read leaves as it was takes nothing from it (an
    // hour at 1 kHz is millions of reads).
    uint32_t changed = haveReading_ ? r.buttons ^ previous_.buttons : ~0u;
    for (int i = 0; i < rec::kMaxButtons; ++i) {
        if (!((changed >> i) & 1u)) continue;
        bool down = (r.buttons >> i) & 1u;
        buttons_[i].feed(r.t, down);
        if (down && i + 1 > buttonsSeen_) buttonsSeen_ = i + 1;
    }
    for (int i = 0; i < rec::kMaxPovs; ++i) {
        if (!haveReading_ || r.povs[i] != previous_.povs[i]) povs_[i].feed(r.povs[i]);
    }
    rest_.feed(r);
    centres_.feed(r);
    reads_.read(r.t);
    previous_ = r;
    haveReading_ = true;
    last_ = r.t;
}

// Follows the changes of one axis, not its reads. A change after more than kStallSeconds is handed
// on as a hole, together with the two steps before it, so this must happen before the steps are
// shifted. From 100 at 1.00 s to 300 at 1.01 s is a step of 200 in 0.01 s.
void JoystickMeasure::move(int axis, double t, int value) {
    Motion& m = motion_[axis];
    if (m.changes > 0 && value == m.last) return;
    if (m.changes > 0 && t - m.lastT > kStallSeconds) {
        AxisHole hole;
        hole.span = {m.lastT, t - m.lastT};
        hole.axis = axis;
        hole.from = m.last;
        hole.to = value;
        hole.step = m.step;
        hole.stepBefore = m.stepBefore;
        hole.stepSeconds = m.stepSeconds;
        hole.stepBeforeSeconds = m.stepBeforeSeconds;
        reads_.axisHole(hole);
    }
    if (m.changes > 0) {
        m.stepBefore = m.step;
        m.stepBeforeSeconds = m.stepSeconds;
        m.step = value - m.last;
        m.stepSeconds = t - m.lastT;
    }
    ++m.changes;
    m.lastT = t;
    m.last = value;
}

bool JoystickMeasure::hasCentre(int axis) const {
    constexpr int kZ = 2, kRz = 5, kS0 = 6;
    // Axes from kS0 on never count as centred, nor does one that rests mostly at an end. Z and Rz
    // need more proof: moving together as a stick, or springing back.
    if (axis >= kS0 || centres_.restsAtEnd(axis, last_)) return false;
    if (axis != kZ && axis != kRz) return true;
    return movedTogether() || centres_.sprungBack(axis, last_);
}

bool JoystickMeasure::movedTogether() const {
    const AxisMeasure &z = axes_[kStickAxes[kZRzStick][0]], &rz = axes_[kStickAxes[kZRzStick][1]];
    // Without the test for above 0, two axes with no counted change would pass as 0 >= 0.
    return z.moved() && rz.moved() && zRzEither_ > 0 && zRzTogether_ >= kTogetherShare * zRzEither_;
}

bool JoystickMeasure::isStick(int stick) const {
    if (stick < 0 || stick >= kStickCount) return false;
    int a = kStickAxes[stick][0], b = kStickAxes[stick][1];
    if (!axes_[a].moved() || !axes_[b].moved()) return false;
    if (stick == kZRzStick && !movedTogether()) return false;
    return hasCentre(a) && hasCentre(b);
}

void JoystickMeasure::interrupt(double t) {
    rest_.interrupt(t);
    centres_.interrupt(t);
    // With changes back at 0, the first value after the gap starts afresh and is not taken for a
    // stall.
    for (Motion& motion : motion_) motion = Motion();
    for (ButtonMeasure& button : buttons_) button.interrupt();
    reads_.interrupt();
}

void JoystickMeasure::openOutage(Outage::Kind kind, double t) {
    for (const Outage& o : outages_) {
        // Repeated failures belong to the outage already open, so only the first one interrupts
        // the measures.
        if (o.kind == kind && !o.ended) return;
    }
    interrupt(t);
    outages_.push_back({kind, {t, 0}, false});
}

void JoystickMeasure::closeOutage(Outage::Kind kind, double t) {
    for (Outage& o : outages_) {
        if (o.kind == kind && !o.ended) {
            o.span.seconds = t - o.span.start;
            o.ended = true;
        }
    }
}

void JoystickMeasure::unplugged(double t) {
    openOutage(Outage::kUnplugged, t);
}
void JoystickMeasure::plugged(double t) {
    // A device plugged back is read afresh: its failing reads ended with it.
    closeOutage(Outage::kUnplugged, t);
    closeOutage(Outage::kReadsFailing, t);
}
void JoystickMeasure::readFailed(double t) {
    openOutage(Outage::kReadsFailing, t);
}
void JoystickMeasure::readOk(double t) {
    closeOutage(Outage::kReadsFailing, t);
}

void JoystickMeasure::finish(double now) {
    for (Outage& o : outages_) {
        // ended stays false, which lets the finding say that the outage lasts to the end.
        if (!o.ended) o.span.seconds = now - o.span.start;
    }
    rest_.interrupt(now);
    centres_.interrupt(now);
    if (now > last_) last_ = now;
}

}  // namespace measures
