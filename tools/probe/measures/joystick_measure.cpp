/*
 * Hands each read to the axis, stick, button, POV, rest and interval measures, then keeps it as
 * the previous read that the next one is compared with. Outages run beside this: opening one cuts
 * the rest, button and interval measures at that moment, while closing one only fixes its length.
 * Times are subtracted as they come, so calls must follow time order, with finish last.
 */
#include "measures/joystick_measure.h"

#include <stdlib.h>

namespace measures {

void JoystickMeasure::feed(const Reading& r) {
    // haveReading_ is not cleared by an outage, so this takes the first read only; an outage
    // before that read leaves first_ at 0.
    if (!haveReading_ && outages_.empty()) first_ = r.t;
    int jump = 0;
    for (int i = 0; i < rec::kAxisCount; ++i) {
        if (!(r.axesKnown & (1u << i))) continue;
        axes_[i].feed(r.axes[i]);
        // Both reads must have reported the axis, or its first value would count as a jump from 0.
        if (haveReading_ && (previous_.axesKnown & (1u << i))) {
            int moved = abs(r.axes[i] - previous_.axes[i]);
            jump = moved > jump ? moved : jump;
        }
    }
    for (int k = 0; k < kStickCount; ++k) {
        int a = kStickAxes[k][0], b = kStickAxes[k][1];
        unsigned both = (1u << a) | (1u << b);
        if ((r.axesKnown & both) != both) continue;
        sticks_[k].feed(r.axes[a], r.axes[b]);
        if (k == kZRzStick && haveReading_ && (previous_.axesKnown & both) == both) {
            bool movedA = r.axes[a] != previous_.axes[a], movedB = r.axes[b] != previous_.axes[b];
            zRzEither_ += movedA || movedB;
            zRzTogether_ += movedA && movedB;
        }
    }
    for (int i = 0; i < rec::kMaxButtons; ++i) {
        bool down = (r.buttons >> i) & 1u;
        buttons_[i].feed(r.t, down);
        if (down && i + 1 > buttonsSeen_) buttonsSeen_ = i + 1;
    }
    for (int i = 0; i < rec::kMaxPovs; ++i) povs_[i].feed(r.povs[i]);
    rest_.feed(r);
    reads_.read(r.t, jump);
    previous_ = r;
    haveReading_ = true;
    last_ = r.t;
}

bool JoystickMeasure::isStick(int stick) const {
    if (stick < 0 || stick >= kStickCount) return false;
    const AxisMeasure &a = axes_[kStickAxes[stick][0]], &b = axes_[kStickAxes[stick][1]];
    if (!a.moved() || !b.moved()) return false;
    // With zRzEither_ at 40, zRzTogether_ must reach 10. The test above 0 is needed because 0 >=
    // 0.25 * 0 would pass.
    return stick != kZRzStick || (zRzEither_ > 0 && zRzTogether_ >= kTogetherShare * zRzEither_);
}

void JoystickMeasure::interrupt(double t) {
    rest_.interrupt(t);
    for (ButtonMeasure& button : buttons_) button.interrupt();
    reads_.interrupt();
}

void JoystickMeasure::openOutage(Outage::Kind kind, double t) {
    for (const Outage& o : outages_) {
        // Repeated reports of the same kind keep the first start; the two kinds may be open at
        // once.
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
    closeOutage(Outage::kUnplugged, t);
}
void JoystickMeasure::readFailed(double t) {
    openOutage(Outage::kReadsFailing, t);
}
void JoystickMeasure::readOk(double t) {
    closeOutage(Outage::kReadsFailing, t);
}

void JoystickMeasure::finish(double now) {
    for (Outage& o : outages_) {
        // ended stays false, so an outage cut off by the end can be told from one that was over.
        if (!o.ended) o.span.seconds = now - o.span.start;
    }
    rest_.interrupt(now);
    if (now > last_) last_ = now;
}

}  // namespace measures
