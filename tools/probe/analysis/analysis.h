// A recording measured: per device what the measures found, and what the
// page draws (each joystick's reads traced, the marks on the time axis).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "analysis/reading_trace.h"
#include "measures/findings.h"
#include "measures/joystick_measure.h"
#include "recording/recording.h"

struct Mark {
    enum Kind {
        kUnplug,  // a span: unplugged until plugged back (or the end)
        kPlug,
        kStall,        // a span
        kReadFailure,  // a span: failing until reading again (or the end)
        kRecorderGap   // a span: the recorder's own gap in its reads
    } kind;
    double t = 0, seconds = 0;
};

struct JoystickAnalysis {
    measures::JoystickMeasure measure;
    ReadingTrace trace;  // what the page draws of its reads, in bounded room
    std::vector<measures::Finding> findings;
    std::vector<measures::Finding> notes;  // no faults: see measures::notesOf
    std::vector<Mark> marks;
};

struct KeyboardAnalysis {
    int presses = 0;
    int distinctKeys = 0;  // how many keys, never which: a recording may hold what was typed
};

struct MouseAnalysis {
    int64_t dx = 0, dy = 0, distance = 0;  // distance: |dx| + |dy| over every motion
    int64_t wheel = 0;
    int buttonPresses = 0;
};

struct DeviceAnalysis {
    rec::RecordedDevice device;  // as the recording last described it
    JoystickAnalysis joystick;   // for a joystick
    KeyboardAnalysis keyboard;
    MouseAnalysis mouse;
    std::vector<Mark> connection;  // unplugs and plugs, for every kind
    // How long it stayed plugged each time: from the start (or from when a
    // plugged line first found it) to each unplug, from each plug on.
    std::vector<measures::Span> plugged;
};

struct Analysis {
    std::string file;
    // From the start line to the end line; a recording that gives them no
    // time (before version 3) from its first change to its last, and one cut
    // before its end line to its last change.
    double start = 0, end = 0;
    bool timedStart = false, timedEnd = false;  // start and end are the lines' own
    int version = 0;
    std::vector<DeviceAnalysis> devices;
    std::vector<Mark> recorderGaps;
};

// Which devices to analyse: all, or one kind and index.
struct DeviceFilter {
    bool given = false;
    rec::RecordedDevice::Kind kind = rec::RecordedDevice::kJoystick;
    int index = 0;
};

// Reads the recording at path a line at a time and measures it; keepReadings
// traces each joystick's reads for the page. False, with error naming the
// file and line, on a bad recording.
bool analyseFile(const std::string& path, const DeviceFilter& filter, bool keepReadings,
                 Analysis* out, std::string* error);

// The kind's name in the recording ("joystick", "keyboard", "mouse").
const char* kindName(rec::RecordedDevice::Kind kind);
