// What the live view reads of a joystick, fed to the measures the analysis
// of a recording uses, so that the view and the analysis name the same
// drift, noise and gate.
#pragma once

#include "live/watch_layout.h"

// The view's device was just read into view.reading (or, unplugged, not
// read) at t seconds since the view started. A joystick's measure takes the
// read; an unplugged device or a failing read is an outage, which ends the
// rest under way. A joystick waiting for its first report reads what it read
// before it, not its state: it is measured from the read that differs.
void measureView(DeviceView& view, double t);

// A joystick's reading as the measures take it: the axes the view shows,
// the buttons and POVs it has.
measures::Reading measuredReading(const DeviceView& view, double t);
