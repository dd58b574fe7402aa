/*
 * Adds each moment's lateness to slip_, then turns elapsed time back into recorded time, less that
 * slip.
 */
#include "replay_schedule.h"

namespace vjoy {

void ReplaySchedule::sent(double t, double sentAt) {
    double late = sentAt - due(t);
    if (speed_ > 0 && late > 0) slip_ += late;
}

double ReplaySchedule::recordedAt(double elapsed) const {
    if (speed_ <= 0) return elapsed;
    double t = (elapsed - slip_) * speed_;
    return t > 0 ? t : 0;
}

}  // namespace vjoy
