// Keys and mouse input for Wine's DirectInput keyboard and mouse, sent with
// SendInput: Wine's DirectInput reads both through low-level hooks, which see
// input injected by any process of the same Wine session and desktop.
#pragma once

#include <atomic>

namespace vjoy {

// A key by its position in the library's keys array (voveved.h's VovevedKey).
bool sendKey(int position, bool down);

// Relative motion that Wine's DirectInput mouse reads as exactly dx, dy:
// Wine applies the pointer acceleration of SPI_GETMOUSE to injected motion
// (doubling any step above the first threshold, 6 by default, and with
// acceleration 2 quadrupling any above the second), so the motion goes as
// the few steps motion_steps.h plans; and since DirectInput takes
// motion from the cursor's movement, no step moves more than half the screen
// and the cursor is brought back to the screen's centre whenever a step would
// run it into an edge (moving the cursor itself is not motion to
// DirectInput). Ends early, false, once *stop is set.
bool sendMotion(int dx, int dy, const std::atomic<bool>* stop = nullptr);
// Buttons 0 to 3 are left, right, middle and the first extra button, as
// DirectInput numbers them.
bool sendMouseButton(int button, bool down);
bool sendWheel(int delta);

}  // namespace vjoy
