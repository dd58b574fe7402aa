// Everything measured of one joystick, fed one read at a time: the analysis
// of a recording feeds each moment a change was recorded, the live view each
// read it makes.
#pragma once

#include <stdint.h>

#include <vector>

#include "measures/axis_measure.h"
#include "measures/button_measure.h"
#include "measures/centre_measure.h"
#include "measures/pov_measure.h"
#include "measures/read_measure.h"
#include "measures/rest_measure.h"
#include "measures/reading.h"
#include "measures/stick_measure.h"

namespace measures {

// The axes that make a stick: X/Y, Rx/Ry, and Z/Rz when moved together.
constexpr int kStickCount = 3;
inline constexpr int kStickAxes[kStickCount][2] = {{0, 1}, {3, 4}, {2, 5}};
constexpr int kZRzStick = 2;  // a stick only when moved together

struct Outage {
    enum Kind {
        kUnplugged,
        kReadsFailing
    } kind;
    Span span;
    bool ended = false;  // plugged back or reading again before the end
};

class JoystickMeasure {
public:
    void feed(const Reading& reading);
    void unplugged(double t);
    void plugged(double t);
    void readFailed(double t);
    void readOk(double t);
    void recorderGap(double t, double seconds) { reads_.recorderGap(t, seconds); }
    // The end of what was read: outages still open last until now.
    void finish(double now);

    double lastRead() const { return last_; }
    const AxisMeasure& axis(int i) const { return axes_[i]; }
    Rest rest(int axis, double now, RestPick pick = RestPick::longest) const {
        return rest_.rest(axis, now, pick);
    }
    const StickMeasure& stick(int i) const { return sticks_[i]; }
    // Whether the axis springs back to a centre (see kEndPercent): only then
    // can it drift, or fall short of its reach.
    bool hasCentre(int axis) const;
    // Two axes with a centre moved as one.
    bool isStick(int stick) const;
    const ButtonMeasure& button(int i) const { return buttons_[i]; }
    const PovMeasure& pov(int i) const { return povs_[i]; }
    const ReadMeasure& reads() const { return reads_; }
    const std::vector<Outage>& outages() const { return outages_; }
    int buttonsSeen() const { return buttonsSeen_; }

private:
    void interrupt(double t);
    void openOutage(Outage::Kind kind, double t);
    void closeOutage(Outage::Kind kind, double t);

    // An axis's last changes, for the holes it leaves.
    struct Motion {
        int changes = 0;  // since the device was last interrupted
        double lastT = 0;
        int last = 0;
        int step = 0, stepBefore = 0;
        double stepSeconds = 0, stepBeforeSeconds = 0;
    };
    void move(int axis, double t, int value);
    bool movedTogether() const;  // Z and Rz, in kTogetherShare of the reads that moved either

    bool haveReading_ = false;
    Reading previous_;
    double last_ = 0;
    AxisMeasure axes_[rec::kAxisCount];
    CentreMeasure centres_;
    Motion motion_[rec::kAxisCount];
    RestMeasure rest_;
    StickMeasure sticks_[kStickCount];
    int zRzTogether_ = 0, zRzEither_ = 0;  // reads that moved both, and either
    ButtonMeasure buttons_[rec::kMaxButtons];
    int buttonsSeen_ = 0;  // one past the highest button seen down
    PovMeasure povs_[rec::kMaxPovs];
    ReadMeasure reads_;
    std::vector<Outage> outages_;
};

}  // namespace measures
