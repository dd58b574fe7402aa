// When the replay sends each moment of a recording (the changes of one
// recorded time). A moment sent late keeps the state before it on the bus
// its recorded length up to the bound, so that a short state (one a reader
// could miss) is never cut to nothing; a longer state gives back what the
// replay is late. So the schedule never runs more than the bound behind the
// recording, however late the machine wakes the replay.
#pragma once

namespace vjoy {

// Shorter than a person can hold a control, and longer than the probe's
// read period (10 ms), so every state a reader saw stays visible.
constexpr double kSlipBound = 0.030;

class ReplaySchedule {
public:
    // speed 0: every moment at once, as fast as the bus takes it.
    explicit ReplaySchedule(double speed, double bound = kSlipBound)
        : speed_(speed), bound_(bound) {}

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
    double bound_;
    bool any_ = false;
    double lastT_ = 0;     // the last moment sent, as recorded
    double lastSent_ = 0;  // and when it went out
    double slip_ = 0;
};

}  // namespace vjoy
