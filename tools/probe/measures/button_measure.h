// One button: its presses and releases, how short they got, whether it was
// left held.
#pragma once

namespace measures {

class ButtonMeasure {
public:
    // The button as read at t. The first read opens the recording: a press
    // already under way then, or still under way at the end, has no length.
    void feed(double t, bool down);
    // The device went away: a press or release under way loses its length.
    void interrupt();

    int presses() const { return presses_; }
    bool down() const { return down_; }
    bool downSinceFirstRead() const { return down_ && heldFromStart_; }
    double downSince() const { return since_; }
    // -1 when none had a length.
    double shortestPress() const { return shortestPress_; }
    double shortestRelease() const { return shortestRelease_; }
    // Presses and releases no longer than kChatterSeconds.
    int chatters() const { return chatters_; }
    // Held at now for longer than kStuckSeconds, or since the first read.
    bool stuck(double now) const;
    // Held at now, and not stuck: the recording ended on a finger.
    bool heldAtEnd(double now) const { return down_ && now > since_ && !stuck(now); }

private:
    bool seen_ = false, down_ = false, timed_ = false, heldFromStart_ = false;
    double first_ = 0, since_ = 0;
    int presses_ = 0, chatters_ = 0;
    double shortestPress_ = -1, shortestRelease_ = -1;
};

}  // namespace measures
