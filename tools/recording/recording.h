// A probe recording (voveved-probe --record) read and checked whole: the
// devices it describes and every change, each naming its device. The replay
// plays it; the analysis measures it.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

namespace rec {

// What the library reports of a joystick, and so what a recording can hold.
constexpr int kAxisCount = 8;
constexpr int kMaxButtons = 32;
constexpr int kMaxPovs = 4;
constexpr int kMouseButtons = 4;

// The format's version, in a recording's first line; raised when a reader of
// the old files would read them wrongly. 1 and 2 read alike; 2 adds counts to
// the plugged lines; 3 gives the start and end lines their time, so that a
// recording is measured to its last moment, not to its last change.
constexpr int kRecordingVersion = 3;

// The latest time a line may carry, in seconds from the start (some 11.5
// days): beyond any recording a person makes, and small enough that a
// schedule reckoned in milliseconds at the slowest replay never overflows.
constexpr double kMaxSeconds = 1e6;

// The axis names of the event stream, in the library's order.
inline constexpr const char* kAxisNames[kAxisCount] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "S0", "S1"};

struct RecordedDevice {
    enum Kind {
        kJoystick,
        kKeyboard,
        kMouse
    } kind;
    int index = 0;
    std::string name;
    int axes = 0, buttons = 0, povs = 0;
    unsigned axesUsed = 0;  // bit i: a change of axis i is recorded
    int buttonsUsed = 0;    // one past the highest button a change names
    bool atStart = true;    // described by the first line, not first found by a plugged line
};

struct RecordedChange {
    enum What {
        kAxis,
        kPov,
        kButtonDown,
        kButtonUp,
        kKeyDown,
        kKeyUp,
        kMotion,
        kWheel,
        kPlugged,
        kUnplugged,
        // What the recorder met rather than what a device did: a device's
        // reads starting or stopping to fail, and a gap in the recorder's
        // reads, during which changes may have merged (no device).
        kReadFailed,
        kReadOk,
        kGap
    } what;
    double t;
    size_t device;  // into Recording::devices; kNoDevice for a gap
    int control;    // the axis, POV, button or key position
    int value;      // an axis's value, a POV's degrees, dx, a wheel's delta
    int dy;
    double seconds;  // a gap's length: from the read before it to the one at t
};

constexpr size_t kNoDevice = static_cast<size_t>(-1);

// The time of a start or end line a recording does not give (before
// version 3, or a recording cut before its end).
constexpr double kNoTime = -1;

struct Recording {
    int version = kRecordingVersion;
    std::vector<RecordedDevice> devices;
    std::vector<RecordedChange> changes;
    double start = kNoTime, end = kNoTime;  // the start and end lines' times
};

// What a reader hands on as it reads, a line at a time, so that a recording
// of any length is read in bounded memory.
class RecordingSink {
public:
    virtual ~RecordingSink() = default;
    // The first line: the devices it describes and the format's version.
    virtual void described(const std::vector<RecordedDevice>& devices, int version) = 0;
    // The start and end lines, with their time (kNoTime before version 3).
    virtual void started(double t) = 0;
    virtual void ended(double t) = 0;
    // A change; devices holds every device met so far (a plugged line of a
    // new device adds one at the end), and change.device indexes it.
    virtual void change(const RecordedChange& change,
                        const std::vector<RecordedDevice>& devices) = 0;
};

// A page of the analysis carries the recording it was drawn from between
// these two lines, each alone on its line, inert to a browser; inside, each
// "</" of the recording is written "<\/" (only a JSON string can hold one,
// and there it reads back the same). The readers take such a page wherever
// they take a recording, its lines numbered as the page's.
constexpr char kPageRecordingBegin[] = "<script type=\"application/x-ndjson\" id=\"recording\">";
constexpr char kPageRecordingEnd[] = "</script>";

// Reads and checks the whole file; on a fault, error names the file, the
// line and what is wrong. Each line is one JSON object (RFC 8259, read
// strictly); what a hand edit leaves is accepted where harmless: blank
// lines, CRLF line ends, a byte order mark, a last line without its newline.
// Names are UTF-8, as JSON decodes them. A change names a device by kind and index as the
// probe saw it at that moment: an unplugged line must name one plugged then
// (and its name), a plugged line one not plugged then, and a change one
// plugged then. A plugged line of a name unplugged before plugs that device
// back; any other needs counts to describe a new one.
// The sink hears each line as it is read; on a fault it has heard the
// lines before it, and error says what is wrong.
bool readRecording(const std::string& path, RecordingSink* sink, std::string* error);
// The whole file at once, for the replay's check-everything-first pass.
bool readRecording(const std::string& path, Recording* recording, std::string* error);

}  // namespace rec
