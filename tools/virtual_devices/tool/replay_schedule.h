// When the replay sends each moment of a recording (the changes of one
// recorded time). A moment sent late keeps the state before it on the bus
// its recorded length up to the probe's read period, so that no state a
// reader saw is cut to nothing; a longer state gives back what the replay
// is late. Short states in a row, each sent late, push the rest back, but
// never more than the bound: the schedule is never further behind the
// recording, however late the machine wakes the replay.
#pragma once

namespace vjoy {

// A state up to the probe's read period is kept whole.
constexpr double kKeptWhole = 0.010;
// Shorter than a person can hold a control.
constexpr double kSlipBound = 0.030;

class ReplaySchedule {
public:
    // speed 0: every moment at once, as fast as the bus takes it.
    explicit ReplaySchedule(double speed) : speed_(speed) {}

    // Seconds from the start when the moment recorded at t is due.
    double due(double t) const;
    // The moment recorded at t went out sentAt seconds from the start.
    void sent(double t, double sentAt);
    // How far behind the recording the last moment was due, in seconds:
    // 0 to the bound.
    double slip() const { return slip_; }
    // The recorded time reached at elapsed seconds from the start.
    double recordedAt(double elapsed) const;

private:
    double speed_;
    // The last moment sent, as recorded, and when it went out: before the
    // first, one on time at 0.
    double lastT_ = 0;
    double lastSent_ = 0;
    double slip_ = 0;
};

}  // namespace vjoy
