/*
 * Reads a device recording, either a plain file of JSON lines or an HTML page holding such lines
 * between two marker lines, and checks each line as it goes. LineSource cuts the file into lines,
 * and StreamReader parses each one, tests it against the devices known so far and passes it to a
 * RecordingSink. The order is fixed: a description first, then an optional start, the changes and
 * an optional end; a sink hears of a start and an end even where the file has none. The first
 * fault stops the reading with a message that names the path and line. One readRecording streams
 * to the caller's sink, the other gathers everything into a Recording through a sink of its own.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string_view>

#include "recording/line_fields.h"
#include "recording/recording.h"
#include "voveved.h"

namespace rec {

namespace {

using nlohmann::json;
using namespace std::literals;

// The longest line read: far beyond any the probe writes (a description of
// every device with the longest names is some 10 KB), so that a file of any
// length is read in bounded memory.
constexpr size_t kMaxLine = 1 << 20;

// A whole number within [low, high] (1 and 1.0 alike, 1.5 not).
bool integer(double n, long long low, long long high, int* out) {
    // NaN fails the first test, as it equals nothing, and an infinity passes it but fails a bound.
    // The bounds come before the cast because converting a double that int cannot hold is
    // undefined, so callers must pass bounds that fit an int.
    if (floor(n) != n || n < static_cast<double>(low) || n > static_cast<double>(high))
        return false;
    *out = static_cast<int>(n);
    return true;
}

// A missing key, a value of another type and a number out of range all give false and leave *out
// as it was; the caller words the fault.
bool integer(const json& object, const char* key, long long low, long long high, int* out) {
    auto v = object.find(key);
    return v != object.end() && v->is_number() && integer(v->get<double>(), low, high, out);
}

bool integer(const LineFields& line, std::string_view key, long long low, long long high,
             int* out) {
    double n;
    return line.number(key, &n) && integer(n, low, high, out);
}

// Takes the same bounds as the integer() call that failed, so that the message states the rule
// applied: for "index", 0 and 7 it ends in "from 0 to 7".
std::string range(const char* key, long long low, long long high) {
    return std::string("\"") + key + "\" needs a whole number from " + std::to_string(low) +
           " to " + std::to_string(high);
}

std::string timeRange() {
    char what[80];
    snprintf(what, sizeof what, "\"t\" must be a number of seconds from 0 to %.0f", kMaxSeconds);
    return what;
}

std::string backwards(double time, double last) {
    char what[80];
    snprintf(what, sizeof what, "the time goes backwards: %.3f after %.3f", time, last);
    return what;
}

const char* kindText(RecordedDevice::Kind kind) {
    return kind == RecordedDevice::kJoystick   ? "joystick"
           : kind == RecordedDevice::kKeyboard ? "keyboard"
                                               : "mouse";
}

// Matches the exact lower-case words; on any other text *kind stays unset, so callers must not use
// it after false.
bool readKind(std::string_view v, RecordedDevice::Kind* kind) {
    if (v == "joystick"sv)
        *kind = RecordedDevice::kJoystick;
    else if (v == "keyboard"sv)
        *kind = RecordedDevice::kKeyboard;
    else if (v == "mouse"sv)
        *kind = RecordedDevice::kMouse;
    else
        return false;
    return true;
}

// Where the lines come from: the file read in large blocks, split at each
// newline; a line is valid until the next is asked for.
class LineSource {
public:
    // A small file needs no more than a small buffer; a long line grows it
    // up to kMaxLine.
    explicit LineSource(FILE* file) : file_(file), buffer_(kMaxLine / 16) {}

    // False at the end of the file, or with *tooLong at a line longer than
    // the buffer.
    bool next(std::string_view* line, bool* tooLong) {
        *tooLong = false;
        // Each round either hands out a line, ends, or makes room and reads more. A line that
        // straddles two reads is searched again from its start once more bytes are in.
        for (;;) {
            const char* begin = buffer_.data() + begin_;
            if (const void* newline = memchr(begin, '\n', end_ - begin_)) {
                size_t length = static_cast<size_t>(static_cast<const char*>(newline) - begin);
                *line = std::string_view(begin, length);
                // Steps over the newline too, but moves no bytes: the view just handed out stays
                // good until a later call shifts or grows the buffer.
                begin_ += length + 1;
                return true;
            }
            // What is left after the last newline is a line of its own, given once; begin_ then
            // meets end_, so the next call returns false.
            if (atEof_) {
                if (begin_ == end_) return false;
                *line = std::string_view(begin, end_ - begin_);
                begin_ = end_;
                return true;
            }
            // Brings the unfinished line to the front so that the space behind it can be filled.
            // The two ranges may overlap, hence memmove, and end_ must be lowered before begin_ is
            // cleared.
            memmove(buffer_.data(), begin, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            // Still full after the shift, so one unfinished line takes up the whole buffer.
            // Doubling goes from 65536 through 131072, 262144 and 524288 to exactly kMaxLine,
            // which the equality test relies on.
            if (end_ == buffer_.size()) {
                if (buffer_.size() == kMaxLine) {
                    *tooLong = true;
                    return false;
                }
                buffer_.resize(buffer_.size() * 2);
            }
            // There is room here in every case, so a count of 0 means the end or a read error, not
            // a full buffer. A short read is not taken for the end; read() tells an error apart
            // with ferror.
            size_t got = fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
            end_ += got;
            if (got == 0) atEof_ = true;
        }
    }

private:
    FILE* file_;
    std::vector<char> buffer_;
    // The bytes in [begin_, end_) are read from the file but not yet handed out.
    size_t begin_ = 0, end_ = 0;
    bool atEof_ = false;
};

// A recording read a line at a time, each handed to the sink as it is read.
class StreamReader {
public:
    // Keeps the sink and error pointers without owning them, so both must outlive the reader.
    StreamReader(const std::string& path, RecordingSink* sink, std::string* error)
        : path_(path), sink_(sink), error_(error) {}

    bool read();
    // Complete only after read() has succeeded: later lines can still add devices, move them to
    // another index and raise their used controls.
    const std::vector<RecordedDevice>& devices() const { return devices_; }

private:
    // Returns false in every case, so that a check can report and leave in one statement, as
    // "return fault(...)".
    bool fault(const std::string& what) {
        *error_ = path_ + ":" + std::to_string(number_) + ": " + what;
        return false;
    }

    bool readLine(std::string_view line);
    bool readDescription(const LineFields& line);
    bool readCounts(const json& counts, RecordedDevice* device);
    bool readTime(const LineFields& line, double* time);
    bool readMoment(const LineFields& line, std::string_view event);
    bool readChange(const LineFields& line, std::string_view event, RecordedChange* change);
    bool readReplug(const LineFields& line, RecordedDevice::Kind kind, int index,
                    RecordedChange* change);
    bool readControl(const LineFields& line, std::string_view event, RecordedDevice::Kind kind,
                     int index, RecordedChange* change);
    bool finish();

    std::string path_;
    RecordingSink* sink_;
    std::string* error_;
    // Counts from 1 and includes blank lines and the page's own lines, so a message points at the
    // line an editor shows.
    size_t number_ = 0;
    LineFields fields_;
    // Holds the unescaped copy of a page's line; a member, since the line being parsed is then a
    // view into it.
    std::string unescaped_;
    // Whether the file is a page, and where its lines stand: before the
    // recording's block, inside it, after it.
    enum {
        kRecordingFile,
        kPageBefore,
        kPageInside,
        kPageAfter
    } place_ = kRecordingFile;
    // Set at the first line that is not blank, which alone decides between a plain recording and a
    // page.
    bool seenContent_ = false;
    // How far the recording has come: description read, end line read, at least one change
    // accepted.
    bool described_ = false, ended_ = false, changed_ = false;
    bool startLine_ = false;  // a start line read
    bool started_ = false;    // the sink told of the start
    int version_ = kRecordingVersion;
    // The latest time accepted so far, below which no later line may go.
    double lastTime_ = 0;
    // Entries are added but never removed or reordered, because each RecordedChange names its
    // device by its position here. An unplugged device keeps its entry.
    std::vector<RecordedDevice> devices_;
    // Must grow together with devices_, as the two share their positions.
    std::vector<bool> present_;  // present_[i]: devices_[i] is plugged at this line
};

bool StreamReader::read() {
    FILE* file = fopen(path_.c_str(), "rb");
    if (file == nullptr) {
        *error_ = "cannot read " + path_;
        return false;
    }
    LineSource source(file);
    std::string_view line;
    bool tooLong = false, ok = true;
    // Leaves at the page's end marker, so whatever the page holds after it is neither split nor
    // checked.
    while (ok && place_ != kPageAfter && source.next(&line, &tooLong)) {
        ++number_;
        ok = readLine(line);
    }
    // Must be asked before fclose, after which the stream may not be used.
    bool failed = ferror(file) != 0;
    fclose(file);
    // A refused line comes first, since readLine has already written its message and the checks
    // below would overwrite it.
    if (!ok) return false;
    if (tooLong) {
        // next() gave no line for the overlong one, so it is not counted yet; without this the
        // message would name the line before it.
        ++number_;
        return fault("a line of more than " + std::to_string(kMaxLine) + " bytes");
    }
    if (failed) return fault("cannot read the file beyond this line");
    return finish();
}

bool StreamReader::readLine(std::string_view line) {
    // Files with CRLF ends leave the CR on the line, and the page markers are compared with the
    // whole line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An editor's byte order mark is harmless at the start of the file.
    if (line.substr(0, 3) == "\xEF\xBB\xBF"sv) {
        if (number_ != 1) return fault("a byte order mark inside the file");
        line.remove_prefix(3);
    }
    // Blank lines are harmless wherever they stand.
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return true;
    if (!seenContent_) {
        seenContent_ = true;
        // A recording's line is a JSON object and begins with a brace, so a leading '<' can only
        // be markup.
        if (line[first] == '<') place_ = kPageBefore;
    }
    // Runs on the very line that set kPageBefore too, so a file may open with the marker itself.
    // Other lines up to the marker are skipped unread.
    if (place_ == kPageBefore) {
        if (line == kPageRecordingBegin) place_ = kPageInside;
        return true;
    }
    if (place_ == kPageInside) {
        if (line == kPageRecordingEnd) {
            place_ = kPageAfter;
            return true;
        }
        // The page writes each "</" as "<\/", so that no line ends its block.
        if (line.find("<\\/") != std::string_view::npos) {
            // Works on a copy, as the view is read-only. In a<\/b the match is at 1 and erasing
            // the character at 2 gives a</b; the search then goes on from the next position.
            unescaped_.assign(line.data(), line.size());
            for (size_t at = 0; (at = unescaped_.find("<\\/", at)) != std::string::npos; ++at)
                unescaped_.erase(at + 1, 1);
            line = unescaped_;
        }
    }
    // Comes after the blank-line and marker checks, so empty lines and a page's end marker may
    // still follow the end line.
    if (ended_) return fault("a line after the end line");
    std::string why;
    if (!fields_.parse(line, &why)) return fault(why);
    if (!fields_.isObject()) return fault("not a JSON object");
    if (!described_) {
        if (!readDescription(fields_)) return false;
        described_ = true;
        // Every described device counts as plugged when the recording begins. This must be set
        // before any change line is checked against it.
        present_.assign(devices_.size(), true);
        sink_->described(devices_, version_);
        return true;
    }
    std::string_view event = fields_.text("event");
    // Handled ahead of the implied start below: readMoment tells the sink of the start itself, and
    // a start line must not be preceded by an implied one.
    if (event == "start"sv || event == "end"sv) return readMoment(fields_, event);
    if (event == "recording"sv) return fault("a second description");
    // A note that more were plugged than the library keeps: nothing to replay.
    if (event == "moreThanKept"sv) {
        double time = 0;
        if (!readTime(fields_, &time)) return false;
        // Only the clock moves on. Neither started_ nor changed_ is set, so a start line may still
        // come after this note.
        lastTime_ = time;
        return true;
    }
    // A change with no start line before it: the sink still hears of a start first, with no time.
    if (!started_) {
        started_ = true;
        sink_->started(kNoTime);
    }
    RecordedChange change = {};
    if (!readChange(fields_, event, &change)) return false;
    // The clock and changed_ move only once the line is accepted, and the sink is called last, so
    // the device list it gets already reflects this change, such as a new device or index.
    lastTime_ = change.t;
    changed_ = true;
    sink_->change(change, devices_);
    return true;
}

// Decides whether the lines read make up a whole recording. Afterwards the sink has had one
// description, one start and one end, whatever optional lines the file left out.
bool StreamReader::finish() {
    if (place_ == kPageBefore) {
        return fault(std::string("a page without its recording: no line ") + kPageRecordingBegin);
    }
    if (place_ == kPageInside) {
        return fault(std::string("the page's recording ends without its end: no line ") +
                     kPageRecordingEnd);
    }
    if (!described_) {
        if (number_ == 0) number_ = 1;
        return fault(place_ == kPageAfter ? "the page's recording is empty" : "the file is empty");
    }
    if (!started_) sink_->started(kNoTime);
    // A recording that stops without an end line is accepted, and its end has no time.
    if (!ended_) sink_->ended(kNoTime);
    return true;
}

// A joystick's counts; other kinds need none.
bool StreamReader::readCounts(const json& counts, RecordedDevice* device) {
    // Must come before the lookups: callers pass counts for other kinds without making sure that
    // they are an object.
    if (device->kind != RecordedDevice::kJoystick) return true;
    if (!integer(counts, "axes", 0, kAxisCount, &device->axes))
        return fault(range("axes", 0, kAxisCount));
    if (!integer(counts, "buttons", 0, kMaxButtons, &device->buttons))
        return fault(range("buttons", 0, kMaxButtons));
    if (!integer(counts, "povs", 0, kMaxPovs, &device->povs))
        return fault(range("povs", 0, kMaxPovs));
    return true;
}

// Fills devices_ in the order listed, which fixes the positions that changes refer to. A fault may
// leave part of the list behind, but reading stops there.
bool StreamReader::readDescription(const LineFields& line) {
    if (line.text("event") != "recording"sv)
        return fault(
            "not a recording: the first line must be voveved-probe --record's description");
    // Kept apart from the range check below, so that a missing version and an unknown one get
    // different messages.
    if (!line.isNumber("recordingVersion"))
        return fault("the recording carries no recordingVersion");
    if (!integer(line, "recordingVersion", 1, kRecordingVersion, &version_)) {
        char shown[40];
        snprintf(shown, sizeof shown, "%.15g", line.number("recordingVersion"));
        return fault(std::string("recordingVersion ") + shown +
                     " is unknown (this replay reads 1 to " + std::to_string(kRecordingVersion) +
                     ")");
    }
    const json& devices = line.nested("devices");
    if (!devices.is_array()) return fault("\"devices\" must be a list");
    // Kind and index together identify a device: joystick 0 and mouse 0 may both be listed, but
    // not two joysticks 0.
    std::set<std::pair<int, int>> seen;
    for (const json& d : devices) {
        RecordedDevice device;
        if (!d.is_object()) return fault("a device must be a JSON object");
        auto kind = d.find("kind");
        // The type is tested before get_ref, which throws on a value that is not a string.
        if (kind == d.end() || !kind->is_string() ||
            !readKind(kind->get_ref<const std::string&>(), &device.kind))
            return fault("a device's \"kind\" must be joystick, keyboard or mouse");
        if (!integer(d, "index", 0, 7, &device.index)) return fault(range("index", 0, 7));
        auto name = d.find("name");
        if (name == d.end() || !name->is_string())
            return fault("a device's \"name\" must be a string");
        device.name = name->get<std::string>();
        if (!seen.insert({device.kind, device.index}).second) {
            return fault(std::string(kindText(device.kind)) + " #" + std::to_string(device.index) +
                         " is described twice");
        }
        auto counts = d.find("counts");
        bool hasCounts = counts != d.end() && counts->is_object();
        if (!hasCounts && device.kind == RecordedDevice::kJoystick)
            return fault("a joystick's \"counts\" must be a JSON object");
        if (hasCounts && !readCounts(*counts, &device)) return false;
        devices_.push_back(device);
    }
    return true;
}

// A line's time: seconds from the recorder's start, in order.
bool StreamReader::readTime(const LineFields& line, double* time) {
    // A missing or non-numeric time becomes -1, so it falls to the same range message as a
    // negative one.
    if (!line.number("t", time)) *time = -1;
    // Written as a negated "in range" so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(*time >= 0 && *time <= kMaxSeconds)) return fault(timeRange());
    // Equal times pass, as several changes may share a moment: after 1.500 another 1.500 is fine,
    // 1.499 is not. lastTime_ is left for the caller to raise.
    if (*time < lastTime_) return fault(backwards(*time, lastTime_));
    return true;
}

// The start and end lines; their time from version 3 on (before it they
// carry none, and what a hand edit put there is not read).
bool StreamReader::readMoment(const LineFields& line, std::string_view event) {
    // Stays kNoTime for versions 1 and 2, and the sink gets it as it is.
    double time = kNoTime;
    if (event == "start"sv) {
        if (startLine_) return fault("a second start line");
        if (changed_) return fault("a start line after a change");
        if (version_ >= 3 && !readTime(line, &time)) return false;
        started_ = startLine_ = true;
        // From here on no change may lie before the start; without a time the clock stays where it
        // was.
        if (time != kNoTime) lastTime_ = time;
        sink_->started(time);
        return true;
    }
    if (version_ >= 3 && !readTime(line, &time)) return false;
    // An end line with no start or change before it: the start is still announced first, so a sink
    // never sees an end alone.
    if (!started_) {
        started_ = true;
        sink_->started(kNoTime);
    }
    ended_ = true;
    sink_->ended(time);
    return true;
}

// One change line, checked against its device.
bool StreamReader::readChange(const LineFields& line, std::string_view event,
                              RecordedChange* change) {
    if (!readTime(line, &change->t)) return false;
    if (event == "gap"sv) {
        change->what = RecordedChange::kGap;
        // A gap belongs to no device, so sinks must check for kNoDevice before they use the
        // position.
        change->device = kNoDevice;
        double seconds = 0;
        line.number("seconds", &seconds);
        // The gap may not reach back before time 0: at "t" 4, 4 seconds pass and 4.5 do not. The
        // negated form refuses NaN too.
        if (!(seconds > 0 && seconds <= change->t))
            return fault("a gap's \"seconds\" must be a number above 0, up to \"t\"");
        change->seconds = seconds;
        return true;
    }
    RecordedDevice::Kind kind;
    int index;
    // Each event other than a gap names its device this way, so an unknown event without these
    // fields gets this message, not the one about its name.
    if (!readKind(line.text("kind"), &kind) || !integer(line, "index", 0, 7, &index)) {
        return fault(
            "a change needs a \"kind\" (joystick, keyboard or mouse) and an \"index\" from 0 to 7");
    }
    if (event == "plugged"sv || event == "unplugged"sv)
        return readReplug(line, kind, index, change);
    return readControl(line, event, kind, index, change);
}

// A plugged or unplugged line.
bool StreamReader::readReplug(const LineFields& line, RecordedDevice::Kind kind, int index,
                              RecordedChange* change) {
    const std::string named = std::string(kindText(kind)) + " #" + std::to_string(index);
    if (!line.isString("name")) return fault("\"name\" must be a string");
    const std::string_view name = line.text("name");
    // At most one device can match: the description refuses duplicates, and a plugged line is
    // refused while its kind and index are in use.
    auto plugged = [&](size_t i) {
        return present_[i] && devices_[i].kind == kind && devices_[i].index == index;
    };
    // Ends at devices_.size() if none is plugged there, which is a fault for an unplugged line and
    // required for a plugged one.
    size_t device = 0;
    while (device < devices_.size() && !plugged(device)) ++device;
    if (line.text("event") == "unplugged"sv) {
        change->what = RecordedChange::kUnplugged;
        if (device == devices_.size())
            return fault(named + " is unplugged, but none is plugged at this point");
        // The names must agree, or the line speaks of a device other than the one the recording
        // has at this index.
        if (devices_[device].name != name) {
            return fault(named + " is \"" + devices_[device].name + "\", not \"" +
                         std::string(name) + "\"");
        }
        // Only the mark is cleared; the entry stays for earlier changes that point at it and for a
        // later return of the device.
        present_[device] = false;
        change->device = device;
        return true;
    }
    change->what = RecordedChange::kPlugged;
    if (device != devices_.size()) return fault(named + " is plugged, but one is plugged already");
    // The device of that name that went, at that index first, as the probe
    // matches them; else a new one.
    for (bool sameIndex : {true, false}) {
        // Say two unplugged joysticks named "Pad" were at 0 and 1. One plugged at 1 is matched to
        // the second in the first round; one plugged at 2 finds nothing there, and the second
        // round takes the first of them.
        for (device = 0; device < devices_.size(); ++device) {
            const RecordedDevice& d = devices_[device];
            if (!present_[device] && d.kind == kind && d.name == name &&
                (!sameIndex || d.index == index))
                break;
        }
        if (device < devices_.size()) break;
    }
    // Only a device not seen before needs counts. One that returns keeps those it had, and the
    // line's are not read.
    if (device == devices_.size()) {
        RecordedDevice found;
        found.kind = kind;
        found.name = std::string(name);
        found.atStart = false;
        const json& counts = line.nested("counts");
        if (kind == RecordedDevice::kJoystick && !counts.is_object())
            return fault(named + " \"" + found.name +
                         "\" is new and its line carries no \"counts\"");
        if (!readCounts(counts, &found)) return false;
        devices_.push_back(found);
        present_.push_back(true);
    }
    // A returning device may come back at another index, and the lines after this one find it by
    // the new one.
    devices_[device].index = index;
    present_[device] = true;
    change->device = device;
    return true;
}

// A control's change, of the device plugged at that index now.
bool StreamReader::readControl(const LineFields& line, std::string_view event,
                               RecordedDevice::Kind kind, int index, RecordedChange* change) {
    // The size stands for "not found", and the loop runs only while that holds, so it stops at the
    // first plugged match.
    size_t device = devices_.size();
    bool described = false;
    for (size_t i = 0; i < devices_.size() && device == devices_.size(); ++i) {
        const RecordedDevice& d = devices_[i];
        if (d.kind != kind || d.index != index) continue;
        // Tells a device that is known but unplugged from one never described, for the message
        // only.
        described = true;
        if (present_[i]) device = i;
    }
    if (device == devices_.size()) {
        return fault(std::string("a change of ") + kindText(kind) + " #" + std::to_string(index) +
                     (described ? ", which is unplugged at this point"
                                : ", which the recording does not describe"));
    }
    RecordedDevice& d = devices_[device];
    change->device = device;
    // True if the event suits the device's kind, else the false that fault returns after writing
    // the message.
    auto needs = [&](RecordedDevice::Kind k) {
        return kind == k ||
               fault("\"" + std::string(event) + "\" is not an event of a " + kindText(kind));
    };
    if (event == "axis"sv) {
        if (!needs(RecordedDevice::kJoystick)) return false;
        change->what = RecordedChange::kAxis;
        change->control = -1;
        // Built once, on the first axis line, so that the lengths of the names are not measured
        // again for each line.
        static const std::string_view kAxes[kAxisCount] = {
            kAxisNames[0], kAxisNames[1], kAxisNames[2], kAxisNames[3],
            kAxisNames[4], kAxisNames[5], kAxisNames[6], kAxisNames[7]};
        const std::string_view axis = line.text("axis");
        for (int a = 0; a < kAxisCount; ++a) {
            if (axis == kAxes[a]) change->control = a;
        }
        if (change->control < 0) return fault("\"axis\" must be one of X Y Z Rx Ry Rz S0 S1");
        if (!integer(line, "value", -32768, 32767, &change->value))
            return fault(range("value", -32768, 32767));
        // One bit for each axis that changed: control 3 sets 1 << 3, which is 8. Repeats change
        // nothing.
        d.axesUsed |= 1u << change->control;
    } else if (event == "pov"sv) {
        if (!needs(RecordedDevice::kJoystick)) return false;
        change->what = RecordedChange::kPov;
        // The count is the device's own: with 2 POVs, 0 and 1 pass. With none there is no valid
        // number, so the line is refused at once.
        if (d.povs == 0 || !integer(line, "pov", 0, d.povs - 1, &change->control)) {
            return fault("joystick #" + std::to_string(index) + " has " + std::to_string(d.povs) +
                         " POVs: \"pov\" is out of range");
        }
        if (!integer(line, "value", -1, 359, &change->value)) return fault(range("value", -1, 359));
    } else if (event == "buttonDown"sv || event == "buttonUp"sv) {
        change->what =
            event == "buttonDown"sv ? RecordedChange::kButtonDown : RecordedChange::kButtonUp;
        // A keyboard gets 0 and is refused below as having no such button. Whether a button was
        // already down is not checked.
        int count = kind == RecordedDevice::kMouse      ? kMouseButtons
                    : kind == RecordedDevice::kJoystick ? d.buttons
                                                        : 0;
        if (count == 0 || !integer(line, "button", 0, count - 1, &change->control)) {
            return fault(std::string(kindText(kind)) + " #" + std::to_string(index) + " has " +
                         std::to_string(count) + " buttons: \"button\" is out of range");
        }
        // Holds the highest button used plus one: button 4 makes it 5, and button 2 after that
        // leaves it at 5.
        if (change->control + 1 > d.buttonsUsed) d.buttonsUsed = change->control + 1;
    } else if (event == "keyDown"sv || event == "keyUp"sv) {
        if (!needs(RecordedDevice::kKeyboard)) return false;
        change->what = event == "keyDown"sv ? RecordedChange::kKeyDown : RecordedChange::kKeyUp;
        if (!integer(line, "position", 0, kKeyCount - 1, &change->control))
            return fault(range("position", 0, kKeyCount - 1));
        // The line carries both the position and the key's name, and they must agree. The range
        // check comes first, so only a valid position is looked up.
        if (line.text("key") != vovevedKeyName(change->control)) {
            return fault("position " + std::to_string(change->control) + " is the key " +
                         vovevedKeyName(change->control) + ", not \"" +
                         std::string(line.text("key")) + "\"");
        }
    } else if (event == "motion"sv) {
        if (!needs(RecordedDevice::kMouse)) return false;
        change->what = RecordedChange::kMotion;
        // The horizontal part goes into the shared value field, the vertical one into dy.
        if (!integer(line, "dx", -100000, 100000, &change->value) ||
            !integer(line, "dy", -100000, 100000, &change->dy))
            return fault("\"dx\" and \"dy\" need whole numbers from -100000 to 100000");
    } else if (event == "wheel"sv) {
        if (!needs(RecordedDevice::kMouse)) return false;
        change->what = RecordedChange::kWheel;
        if (!integer(line, "delta", -32768, 32767, &change->value))
            return fault(range("delta", -32768, 32767));
    } else if (event == "readFailed"sv || event == "readOk"sv) {
        // Valid for each of the three kinds, so needs() is not called, and no control or value is
        // read.
        change->what =
            event == "readFailed"sv ? RecordedChange::kReadFailed : RecordedChange::kReadOk;
    } else {
        // Reached only when the device was found plugged, so an unknown event on a missing device
        // is reported as the missing device.
        return fault("an unknown event \"" + std::string(event) + "\"");
    }
    return true;
}

// The whole recording gathered from what the stream reader hands on.
class Gatherer : public RecordingSink {
public:
    // Does not own the recording, and appends to its changes without clearing them, so the caller
    // should pass an empty one.
    explicit Gatherer(Recording* recording) : recording_(recording) {}
    void described(const std::vector<RecordedDevice>&, int version) override {
        // The device list is left aside here, as it is not final yet; readRecording copies it once
        // the file is read.
        recording_->version = version;
    }
    void started(double t) override { recording_->start = t; }
    void ended(double t) override { recording_->end = t; }
    void change(const RecordedChange& change, const std::vector<RecordedDevice>&) override {
        recording_->changes.push_back(change);
    }

private:
    Recording* recording_;
};

}  // namespace

// The sink is called while the file is being read, so on false it may already have taken the lines
// before the fault. *error is written only on failure.
bool readRecording(const std::string& path, RecordingSink* sink, std::string* error) {
    return StreamReader(path, sink, error).read();
}

// On false the recording may hold the changes up to the fault, but its devices are not filled in.
bool readRecording(const std::string& path, Recording* recording, std::string* error) {
    Gatherer gatherer(recording);
    StreamReader reader(path, &gatherer, error);
    if (!reader.read()) return false;
    // The devices as the whole file leaves them: every control it uses.
    recording->devices = reader.devices();
    return true;
}

}  // namespace rec
