/*
 * Turns recorded times into send times; due() builds on what the last sent() stored, so moments
 * must be reported in order.
 */
#include "replay_schedule.h"

#include <algorithm>

namespace vjoy {

double ReplaySchedule::due(double t) const {
    if (speed_ <= 0) return 0;
    double onTime = t / speed_;
    double length = onTime - lastT_ / speed_;
    // At speed 1, a moment at 0.100 sent at 0.105 makes one at 0.104 due at 0.109, but one at
    // 0.120 on time.
    double kept = lastSent_ + std::min(length, kKeptWhole);
    return std::max(onTime, std::min(kept, onTime + kSlipBound));
}

void ReplaySchedule::sent(double t, double sentAt) {
    if (speed_ <= 0) return;
    // Taken before the lines below overwrite the previous moment, which due() still needs.
    slip_ = due(t) - t / speed_;
    lastT_ = t;
    lastSent_ = sentAt;
}

double ReplaySchedule::recordedAt(double elapsed) const {
    if (speed_ <= 0) return elapsed;
    double t = (elapsed - slip_) * speed_;
    return t > 0 ? t : 0;
}

}  // namespace vjoy
