// When the replay sends each moment of a recording (the changes of one
// recorded time). A moment sent late pushes every later one back by as
// much, so that each state stays on the bus for its recorded duration
// (scaled by the speed) and none is merged into the next: a replay that
// falls behind runs longer instead of losing states.
#pragma once

namespace vjoy {

class ReplaySchedule {
public:
    // speed 0: every moment at once, as fast as the bus takes it.
    explicit ReplaySchedule(double speed) : speed_(speed) {}

    // Seconds from the start when the moment recorded at t is due.
    double due(double t) const { return speed_ > 0 ? t / speed_ + slip_ : 0; }
    // The moment recorded at t went out sentAt seconds from the start.
    void sent(double t, double sentAt);
    // How far the schedule has slipped behind the recording, in seconds.
    double slip() const { return slip_; }
    // The recorded time reached at elapsed seconds from the start.
    double recordedAt(double elapsed) const;

private:
    double speed_;
    double slip_ = 0;
};

}  // namespace vjoy
