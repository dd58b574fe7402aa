// The event stream: one timestamped line per change of what a watched
// device reads, as text or as one JSON object per line.
#pragma once

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "live/device_changes.h"
#include "live/output_queue.h"
#include "live/session.h"
#include "report/json_writer.h"

// A device's "counts" member: a joystick's axes, buttons and POVs, a mouse's
// axes and buttons, a keyboard's keys, as the last setup listed them.
void writeCounts(JsonWriter& json, const WatchedDevice& device);

// How a run of the given seconds (0: until stopped) ends: "Ctrl+C ends", or
// "ends after 15 s, or at Ctrl+C".
std::string endingText(int seconds);

// The event stream's lines, from readings a live loop takes every
// readPeriod: the start line when made, then the changes of each reading and
// each device that came or went, then the end line. Times are seconds since
// it was made. A reading more than two read periods after the one before
// gets a gap line first: what changed meanwhile may have merged. The lines
// go to output at each flush, as one text.
class EventWriter {
public:
    EventWriter(const ProbeLibrary& lib, const LiveSession& session, bool json, OutputQueue& output,
                std::chrono::milliseconds readPeriod, int seconds);
    // A reading of session.devices[device], its changes stamped with its
    // time.
    void reading(LiveSession& session, size_t device, const Reading& now);
    // What renewSession returned.
    void replugged(const LiveSession& session, const std::vector<Replug>& replugs);
    // How many of each kind DirectInput lists: the first time more of a kind
    // are plugged than the library keeps, a moreThanKept line says so.
    void attached(const DeviceChanges& changes);
    // Hands the lines written since the last flush to the output.
    void flush();
    void end(const Teardown& teardown, const FailedCall& failure);  // and flushes
    double elapsed() const;

private:
    OutputQueue& output_;
    std::ostringstream lines_;
    bool json_;
    std::chrono::milliseconds readPeriod_;
    std::chrono::steady_clock::time_point start_, lastRead_;
    bool read_ = false;  // whether lastRead_ holds a reading's time
    // Per device: the status last read, and the values last read well.
    std::vector<Reading> last_;
    bool moreThanKeptSaid_[kDeviceKinds] = {};
};

// Reads the session's devices about 100 times a second until Ctrl+C, the
// seconds given or a failed write, writing a line for each change (see
// changesBetween) and for each watched device that came or went, which the
// session follows; then closes everything. The reads run on the calling
// thread, which makes every library call, at a raised priority; the lines
// are written to out on a thread of their own, so that a slow console, file
// or pipe never delays a read. toConsole: out is the console, where Ctrl+C
// left a "^C" to end the line of. Returns a ProbeExit as runWatch does.
int runEvents(const ProbeLibrary& lib, LiveSession& session, bool json, int seconds,
              std::ostream& out, bool toConsole);
