// The event stream: one timestamped line per change of what a watched
// device reads, as text or as one JSON object per line.
#pragma once

#include <chrono>
#include <ostream>
#include <vector>

#include "live/session.h"
#include "report/json_writer.h"

// A device's "counts" member: a joystick's axes, buttons and POVs, a mouse's
// axes and buttons, a keyboard's keys, as the last setup listed them.
void writeCounts(JsonWriter& json, const WatchedDevice& device);

// The event stream's lines, from readings a live loop takes: the start line
// when made, then the changes of each reading and each device that came or
// went, then the end line. Times are seconds since it was made.
class EventWriter {
public:
    EventWriter(const ProbeLibrary& lib, const LiveSession& session, bool json, std::ostream& out);
    // A reading of session.devices[device], just taken.
    void reading(LiveSession& session, size_t device, const Reading& now);
    // What renewSession returned.
    void replugged(const LiveSession& session, const std::vector<Replug>& replugs);
    void end(const Teardown& teardown, const FailedCall& failure);
    double elapsed() const;

private:
    std::ostream& out_;
    bool json_;
    std::chrono::steady_clock::time_point start_;
    // Per device: the status last read, and the values last read well.
    std::vector<Reading> last_;
};

// Reads the session's devices about 100 times a second until Ctrl+C, the
// seconds given or a failed write, writing a line for each change (see
// changesBetween) and for each watched device that came or went, which the
// session follows; then closes everything. Returns a ProbeExit as runWatch
// does.
int runEvents(const ProbeLibrary& lib, LiveSession& session, bool json, int seconds,
              std::ostream& out);
