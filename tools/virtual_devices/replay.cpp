// Turns a recorded stream of input events back into live input in two passes. readRecording takes
// the file line by line, checks each change against the devices plugged at that point, and gathers
// which axes and buttons the changes use. replay relies on those checks for its indices: it keeps
// one Stick per recorded device, plugs the joysticks and plays the changes through apply. Joystick
// changes collect in a Stick and go to the bus as one report per moment, while keys and mouse go
// through InputSender's thread. Played remembers what is plugged or held, so that its destructor
// can undo it.
#define DIRECTINPUT_VERSION 0x0700
#include "replay.h"

#include <windows.h>
// Must follow windows.h.
#include <dinput.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "injected_input.h"
#include "json_value.h"
#include "virtual_joystick.h"
#include "voveved.h"

namespace vjoy {

namespace {

// The axis names of the probe's event stream, in the library's order.
const char* const kRecordedAxes[kAxisCount] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "S0", "S1"};
// 1 and 2 read alike; 2 adds counts to the plugged lines.
constexpr int kRecordingVersion = 2;
// A mouse's description carries no counts, so its buttons are checked against this fixed number: 0
// to 3 pass.
constexpr int kMouseButtons = 4;

// Reads nothing itself: it keeps the path and the caller's error string, and fault joins them with
// a line number. Only the pointer to the string is kept, so the string must outlive this object.
class LineReader {
public:
    LineReader(const std::string& path, std::string* error) : path_(path), error_(error) {}

    bool fault(size_t line, const std::string& what) {
        *error_ = path_ + ":" + std::to_string(line) + ": " + what;
        return false;
    }

private:
    std::string path_;
    std::string* error_;
};

// A whole number member within [low, high].
bool integer(const JsonValue& object, const char* key, long long low, long long high, int* out) {
    const JsonValue& v = object[key];
    // The range is tested on the double, before the cast, since casting a value that int cannot
    // hold is undefined. low and high must therefore fit in int themselves. On false, *out keeps
    // its old value.
    if (!v.isInteger() || v.number < static_cast<double>(low) ||
        v.number > static_cast<double>(high))
        return false;
    *out = static_cast<int>(v.number);
    return true;
}

// The message for a failed call of integer. It must be given the same key and bounds as that call,
// or it states limits that were not tested.
std::string range(const char* key, long long low, long long high) {
    return std::string("\"") + key + "\" needs a whole number from " + std::to_string(low) +
           " to " + std::to_string(high);
}

const char* kindText(RecordedDevice::Kind kind) {
    return kind == RecordedDevice::kJoystick   ? "joystick"
           : kind == RecordedDevice::kKeyboard ? "keyboard"
                                               : "mouse";
}

bool readKind(const JsonValue& v, RecordedDevice::Kind* kind) {
    if (v.text == "joystick")
        *kind = RecordedDevice::kJoystick;
    else if (v.text == "keyboard")
        *kind = RecordedDevice::kKeyboard;
    else if (v.text == "mouse")
        *kind = RecordedDevice::kMouse;
    else
        return false;
    // Matching text alone does not prove that the value is a JSON string, so the type decides
    // last. On false, *kind may already be written; callers then give up the line.
    return v.type == JsonValue::kString;
}

// A joystick's counts; other kinds need none.
bool readCounts(const JsonValue& counts, RecordedDevice* device, size_t number,
                LineReader& reader) {
    // A keyboard or mouse keeps its counts at 0, even when its line carries some.
    if (device->kind != RecordedDevice::kJoystick) return true;
    if (!integer(counts, "axes", 0, kAxisCount, &device->axes))
        return reader.fault(number, range("axes", 0, kAxisCount));
    if (!integer(counts, "buttons", 0, kMaxButtons, &device->buttons))
        return reader.fault(number, range("buttons", 0, kMaxButtons));
    if (!integer(counts, "povs", 0, kMaxHats, &device->povs))
        return reader.fault(number, range("povs", 0, kMaxHats));
    return true;
}

bool readDescription(const JsonValue& line, Recording* recording, LineReader& reader) {
    if (line["event"].text != "recording") {
        return reader.fault(
            1, "not a recording: the first line must be voveved-probe --record's description");
    }
    const JsonValue& version = line["recordingVersion"];
    if (!version.isInteger()) return reader.fault(1, "the recording carries no recordingVersion");
    // Checked before any device is looked at, so that a file of an unknown form is refused for its
    // version and not for some field that differs in it.
    if (version.number < 1 || version.number > kRecordingVersion) {
        return reader.fault(1, "recordingVersion " +
                                   std::to_string(static_cast<long long>(version.number)) +
                                   " is unknown (this replay reads 1 to " +
                                   std::to_string(kRecordingVersion) + ")");
    }
    const JsonValue& devices = line["devices"];
    if (devices.type != JsonValue::kArray) return reader.fault(1, "\"devices\" must be a list");
    // Keyed by kind and index together: joystick #0 and keyboard #0 may both be described, a
    // second joystick #0 may not.
    std::set<std::pair<int, int>> seen;
    for (const JsonValue& d : devices.items) {
        RecordedDevice device;
        const JsonValue& counts = d["counts"];
        if (!readKind(d["kind"], &device.kind))
            return reader.fault(1, "a device's \"kind\" must be joystick, keyboard or mouse");
        if (!integer(d, "index", 0, 7, &device.index)) return reader.fault(1, range("index", 0, 7));
        if (d["name"].type != JsonValue::kString)
            return reader.fault(1, "a device's \"name\" must be a string");
        device.name = d["name"].text;
        if (!seen.insert({device.kind, device.index}).second) {
            return reader.fault(1, std::string(kindText(device.kind)) + " #" +
                                       std::to_string(device.index) + " is described twice");
        }
        if (!readCounts(counts, &device, 1, reader)) return false;
        recording->devices.push_back(device);
    }
    return true;
}

// A plugged or unplugged line: present[i] says whether devices[i] is plugged
// at this line.
bool readReplug(const JsonValue& line, size_t number, RecordedDevice::Kind kind, int index,
                Recording* recording, std::vector<bool>& present, RecordedChange* change,
                LineReader& reader) {
    const std::string named = std::string(kindText(kind)) + " #" + std::to_string(index);
    if (line["name"].type != JsonValue::kString)
        return reader.fault(number, "\"name\" must be a string");
    const std::string& name = line["name"].text;
    std::vector<RecordedDevice>& devices = recording->devices;
    // An unplugged device keeps its last index in the list while another may have taken that index
    // since, so present has to agree as well.
    auto plugged = [&](size_t i) {
        return present[i] && devices[i].kind == kind && devices[i].index == index;
    };
    // Ends at devices.size() when no plugged device has this kind and index; the searches below
    // use the same sign for none.
    size_t device = 0;
    while (device < devices.size() && !plugged(device)) ++device;
    if (line["event"].text == "unplugged") {
        change->what = RecordedChange::kUnplugged;
        if (device == devices.size())
            return reader.fault(number, named + " is unplugged, but none is plugged at this point");
        // The index has found a device, but another name means that the lines no longer agree on
        // which device is plugged there.
        if (devices[device].name != name) {
            return reader.fault(
                number, named + " is \"" + devices[device].name + "\", not \"" + name + "\"");
        }
        present[device] = false;
        change->device = device;
        return true;
    }
    change->what = RecordedChange::kPlugged;
    if (device != devices.size())
        return reader.fault(number, named + " is plugged, but one is plugged already");
    // The device of that name that went, at that index first, as the probe
    // matches them; else a new one.
    for (bool sameIndex : {true, false}) {
        // The first pass wants the same index, the second takes any. Say two joysticks named A
        // left from #0 and #1: a plugged line for A at #1 brings back the second, one at #2 brings
        // back the first in the list.
        for (device = 0; device < devices.size(); ++device) {
            const RecordedDevice& d = devices[device];
            if (!present[device] && d.kind == kind && d.name == name &&
                (!sameIndex || d.index == index))
                break;
        }
        if (device < devices.size()) break;
    }
    if (device == devices.size()) {
        RecordedDevice found;
        found.kind = kind;
        found.name = name;
        // replay prepares its controller with the others at the start, but plugs it only when
        // playback reaches this line.
        found.atStart = false;
        if (kind == RecordedDevice::kJoystick && line["counts"].type != JsonValue::kObject) {
            return reader.fault(
                number, named + " \"" + name + "\" is new and its line carries no \"counts\"");
        }
        if (!readCounts(line["counts"], &found, number, reader)) return false;
        // devices and present grow together, so device, which was the old size, is now the new
        // entry's index in both. name refers into the line and not into devices, so the growth
        // cannot leave it dangling.
        devices.push_back(found);
        present.push_back(true);
    }
    // A device may come back at another index than it left from; the changes that follow are
    // looked up by this one.
    devices[device].index = index;
    present[device] = true;
    change->device = device;
    return true;
}

// One change line into the recording, checked against its device.
bool readChange(const JsonValue& line, size_t number, double lastTime, Recording* recording,
                std::vector<bool>& present, LineReader& reader) {
    const std::string event = line["event"].text;
    const JsonValue& t = line["t"];
    if (t.type != JsonValue::kNumber || t.number < 0)
        return reader.fault(number, "\"t\" must be a number of seconds from 0");
    // Equal times pass, as replay plays them together. That grouping and the waiting both take the
    // list as sorted by time, which this check ensures.
    if (t.number < lastTime) {
        char text[80];
        snprintf(text, sizeof text, "the time goes backwards: %.3f after %.3f", t.number, lastTime);
        return reader.fault(number, text);
    }
    RecordedDevice::Kind kind;
    int index;
    if (!readKind(line["kind"], &kind) || !integer(line, "index", 0, 7, &index)) {
        return reader.fault(
            number,
            "a change needs a \"kind\" (joystick, keyboard or mouse) and an \"index\" from 0 to 7");
    }
    // Zeroed first, so that fields an event has no use for, such as dy for an axis, stay 0.
    RecordedChange change = {};
    change.t = t.number;
    // Handled before the lookup below, which demands a plugged device: a plugged line names one
    // that is not plugged yet.
    if (event == "plugged" || event == "unplugged") {
        if (!readReplug(line, number, kind, index, recording, present, &change, reader))
            return false;
        recording->changes.push_back(change);
        return true;
    }
    // The device plugged at that index now; else whether one was before.
    size_t device = recording->devices.size();
    bool described = false;
    // An unplugged match only sets described and the search goes on, since another device may hold
    // the index now. described serves just to choose the message.
    for (size_t i = 0; i < recording->devices.size() && device == recording->devices.size(); ++i) {
        const RecordedDevice& d = recording->devices[i];
        if (d.kind != kind || d.index != index) continue;
        described = true;
        if (present[i]) device = i;
    }
    if (device == recording->devices.size()) {
        return reader.fault(number, std::string("a change of ") + kindText(kind) + " #" +
                                        std::to_string(index) +
                                        (described ? ", which is unplugged at this point"
                                                   : ", which the recording does not describe"));
    }
    // A reference, so that axesUsed and buttonsUsed reach the recording. Nothing below adds a
    // device, which could move the vector's elements and leave it dangling.
    RecordedDevice& d = recording->devices[device];
    change.device = device;
    // True when the line's device is of the kind the event belongs to; otherwise the fault is
    // reported and its false passed on.
    auto needs = [&](RecordedDevice::Kind k) {
        return kind == k ||
               reader.fault(number, "\"" + event + "\" is not an event of a " + kindText(kind));
    };
    if (event == "axis") {
        if (!needs(RecordedDevice::kJoystick)) return false;
        change.what = RecordedChange::kAxis;
        // Stays -1 when no name matches. The comparison is exact, so "rx" is refused.
        change.control = -1;
        for (int a = 0; a < kAxisCount; ++a) {
            if (line["axis"].text == kRecordedAxes[a]) change.control = a;
        }
        if (change.control < 0)
            return reader.fault(number, "\"axis\" must be one of X Y Z Rx Ry Rz S0 S1");
        if (!integer(line, "value", -32768, 32767, &change.value))
            return reader.fault(number, range("value", -32768, 32767));
        // Rz is entry 5 of kRecordedAxes, so a change of it sets bit 5, 0x20.
        d.axesUsed |= 1u << change.control;
    } else if (event == "pov") {
        if (!needs(RecordedDevice::kJoystick)) return false;
        change.what = RecordedChange::kPov;
        // apply uses control as an index into the hats without a test of its own, so this range is
        // what keeps it inside.
        if (d.povs == 0 || !integer(line, "pov", 0, d.povs - 1, &change.control)) {
            return reader.fault(number, "joystick #" + std::to_string(index) + " has " +
                                            std::to_string(d.povs) +
                                            " POVs: \"pov\" is out of range");
        }
        if (!integer(line, "value", -1, 359, &change.value))
            return reader.fault(number, range("value", -1, 359));
    } else if (event == "buttonDown" || event == "buttonUp") {
        change.what =
            event == "buttonDown" ? RecordedChange::kButtonDown : RecordedChange::kButtonUp;
        // Two kinds have buttons, so needs does not fit here; a keyboard gets 0 instead and is
        // refused whatever the button.
        int count = kind == RecordedDevice::kMouse      ? kMouseButtons
                    : kind == RecordedDevice::kJoystick ? d.buttons
                                                        : 0;
        if (count == 0 || !integer(line, "button", 0, count - 1, &change.control)) {
            return reader.fault(number, std::string(kindText(kind)) + " #" + std::to_string(index) +
                                            " has " + std::to_string(count) +
                                            " buttons: \"button\" is out of range");
        }
        // Button 5 makes this 6. A mouse's buttons are noted as well, but controllerFor reads the
        // result for joysticks only.
        if (change.control + 1 > d.buttonsUsed) d.buttonsUsed = change.control + 1;
    } else if (event == "keyDown" || event == "keyUp") {
        if (!needs(RecordedDevice::kKeyboard)) return false;
        change.what = event == "keyDown" ? RecordedChange::kKeyDown : RecordedChange::kKeyUp;
        if (!integer(line, "position", 0, kKeyCount - 1, &change.control))
            return reader.fault(number, range("position", 0, kKeyCount - 1));
        // The line gives the key twice, as position and as name. If they disagree, the recording
        // used another numbering of the keys, and playing it would press the wrong ones.
        if (line["key"].text != vovevedKeyName(change.control)) {
            return reader.fault(number, "position " + std::to_string(change.control) +
                                            " is the key " + vovevedKeyName(change.control) +
                                            ", not \"" + line["key"].text + "\"");
        }
    } else if (event == "motion") {
        if (!needs(RecordedDevice::kMouse)) return false;
        change.what = RecordedChange::kMotion;
        if (!integer(line, "dx", -100000, 100000, &change.value) ||
            !integer(line, "dy", -100000, 100000, &change.dy)) {
            return reader.fault(number,
                                "\"dx\" and \"dy\" need whole numbers from -100000 to 100000");
        }
    } else if (event == "wheel") {
        if (!needs(RecordedDevice::kMouse)) return false;
        change.what = RecordedChange::kWheel;
        if (!integer(line, "delta", -32768, 32767, &change.value))
            return reader.fault(number, range("delta", -32768, 32767));
    } else if (event == "readFailed" || event == "readOk") {
        // Not added to the changes, yet it has passed the checks of time, kind and index above,
        // and readRecording takes its time as the last one.
        return true;  // what the reader met, not what the device did
    } else {
        return reader.fault(number, "an unknown event \"" + event + "\"");
    }
    recording->changes.push_back(change);
    return true;
}

// Set by the console handler, polled by replay's loops. replay clears it at its start, so that one
// stop does not carry over to the next call.
volatile LONG gStop = 0;

// The system calls this on a thread of its own, so it only sets the flag and leaves the undoing to
// replay's thread. TRUE keeps Ctrl+C from ending the process before that; FALSE passes other
// events, such as the console closing, to the next handler.
BOOL WINAPI onCtrlC(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    InterlockedExchange(&gStop, 1);
    return TRUE;
}

// What the replay has plugged and pressed, undone on every way out.
class Played {
public:
    explicit Played(Bus& bus) : bus_(bus) {}
    ~Played() {
        // Results are ignored: a joystick already gone or a key refused must not keep the rest
        // from being undone.
        for (int id : plugged_) bus_.unplug(id);
        for (int key : keys_) sendKey(key, false);
        for (int button : buttons_) sendMouseButton(button, false);
    }
    void plugged(int id) { plugged_.push_back(id); }
    // id must be in the list: for a missing one, find gives the end iterator, and erasing that is
    // undefined. apply meets this because readReplug lets only a plugged device be unplugged.
    void unplugged(int id) { plugged_.erase(std::find(plugged_.begin(), plugged_.end(), id)); }
    void key(int position, bool down) {
        // The casts give both arms the same type, as insert and erase return different ones. Being
        // a set, it takes a repeated keyDown once, and one keyUp clears it.
        down ? (void)keys_.insert(position) : (void)keys_.erase(position);
    }
    void button(int b, bool down) { down ? (void)buttons_.insert(b) : (void)buttons_.erase(b); }

private:
    Bus& bus_;
    std::vector<int> plugged_;
    std::set<int> keys_, buttons_;
};

// Sends keys and mouse input on a thread of its own: SendInput waits for
// every low-level hook of the session (DirectInput's among them) to take the
// input, which must not hold up the joysticks' changes.
class InputSender {
public:
    InputSender() : thread_([this] { run(); }) {}
    ~InputSender() {
        {
            // Set under the mutex, so that run cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        // Once joined, the thread sends nothing more, so the releases Played sends afterwards come
        // last.
        thread_.join();
    }
    void send(const RecordedChange& change) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(change);
        }
        wake_.notify_one();
    }
    bool failed() const { return failed_; }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // The condition is tested before waiting too, so a change queued while an earlier one
            // was being sent is not missed.
            wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
            // Tests the queue and not done_: changes still queued when the end is asked for are
            // sent first.
            if (queue_.empty()) return;
            RecordedChange c = queue_.front();
            queue_.pop_front();
            // Unlocked while sending, so that send does not have to wait for SendInput to return.
            lock.unlock();
            bool ok = true;
            switch (c.what) {
                case RecordedChange::kButtonDown:
                case RecordedChange::kButtonUp:
                    ok = sendMouseButton(c.control, c.what == RecordedChange::kButtonDown);
                    break;
                case RecordedChange::kKeyDown:
                case RecordedChange::kKeyUp:
                    ok = sendKey(c.control, c.what == RecordedChange::kKeyDown);
                    break;
                case RecordedChange::kMotion:
                    ok = sendMotion(c.value, c.dy);
                    break;
                case RecordedChange::kWheel:
                    ok = sendWheel(c.value);
                    break;
                default:
                    break;
            }
            // A refusal does not stop the input after it; replay asks once, at the end.
            if (!ok) failed_ = true;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<RecordedChange> queue_;
    bool done_ = false;
    volatile bool failed_ = false;
    // Must stay the last member: the thread starts as soon as it is constructed and uses the ones
    // above, which have to be ready by then.
    std::thread thread_;
};

// One per recorded device, at its position in Recording::devices; those of keyboards and mice stay
// unused. input is the joystick's whole state, since a change names one control but a report
// carries them all. changed marks a state not yet sent.
struct Stick {
    int id = -1;  // -1: not plugged
    Controller controller;
    JoystickLayout layout;
    JoystickInput input;
    bool changed = false;
};

// Needs the whole recording read, as axesUsed and buttonsUsed are complete only then.
Controller controllerFor(const RecordedDevice& d) {
    Controller controller;
    controller.product.assign(d.name.begin(), d.name.end());
    // The library counts axes, not which: the first ones, and any a change
    // names.
    controller.layout.axes = d.axesUsed;
    // With 2 axes counted and a change of Rz recorded, axesUsed is 0x20 and this adds 0x03: the
    // joystick gets X, Y and Rz, 0x23.
    for (int a = 0; a < d.axes; ++a) controller.layout.axes |= 1u << a;
    controller.layout.buttons = d.buttons > d.buttonsUsed ? d.buttons : d.buttonsUsed;
    controller.layout.hats = d.povs;
    if (!layoutFault(controller.layout).empty())
        controller.layout.buttons = 1;  // nothing to show but the name
    controller.initial = JoystickInput();
    return controller;
}

// Plugs the joystick afresh, at rest, as a device plugged in is.
bool plug(Bus& bus, const RecordedDevice& d, Stick& stick, Played& played) {
    // Drops what the Stick held before an unplug, including changes not yet sent.
    stick.input = stick.controller.initial;
    stick.changed = false;
    stick.id = bus.plug(stick.controller);
    if (stick.id < 0) {
        // The leading newline steps off the progress line, which ends without one.
        fprintf(stderr, "\nvoveved-virtual-devices: the bus refused joystick #%d \"%s\"\n", d.index,
                d.name.c_str());
        return false;
    }
    played.plugged(stick.id);
    return true;
}

// Plays one change; false when the bus refused a plug or unplug.
bool apply(const RecordedChange& c, const Recording& recording, Bus& bus,
           std::vector<Stick>& sticks, Played& played, InputSender& input) {
    Stick& stick = sticks[c.device];
    const RecordedDevice& device = recording.devices[c.device];
    switch (c.what) {
        case RecordedChange::kPlugged:
            return device.kind != RecordedDevice::kJoystick || plug(bus, device, stick, played);
        case RecordedChange::kUnplugged:
            if (device.kind != RecordedDevice::kJoystick) return true;  // keys and mouse stay
            // Struck off first, so that Played does not unplug it again, whether or not the call
            // below succeeds. stick.id is reset only after the message that needs it.
            played.unplugged(stick.id);
            if (!bus.unplug(stick.id)) {
                fprintf(stderr, "\nvoveved-virtual-devices: joystick %d is gone\n", stick.id);
                return false;
            }
            stick.id = -1;
            stick.changed = false;
            return true;
        case RecordedChange::kAxis:
            stick.input.axes[c.control] = c.value;
            stick.changed = true;
            return true;
        // Adding 22 rounds to the nearest step: 90 gives 112 / 45 = 2, and 350 gives 372 / 45 = 8,
        // which % 8 brings back to 0, up. A negative value is centred.
        case RecordedChange::kPov:
            // The bus's hats turn in 45 degree steps.
            stick.input.hats[c.control] = c.value < 0 ? -1 : ((c.value + 22) / 45) % 8;
            stick.changed = true;
            return true;
        case RecordedChange::kButtonDown:
        case RecordedChange::kButtonUp: {
            bool down = c.what == RecordedChange::kButtonDown;
            if (device.kind == RecordedDevice::kMouse) {
                played.button(c.control, down);
                input.send(c);
                return true;
            }
            if (down)
                stick.input.buttons |= 1u << c.control;
            else
                stick.input.buttons &= ~(1u << c.control);
            stick.changed = true;
            return true;
        }
        case RecordedChange::kKeyDown:
        case RecordedChange::kKeyUp:
            // Noted before it is queued, so that a key whose keyDown is still waiting when the
            // replay stops is let go as well.
            played.key(c.control, c.what == RecordedChange::kKeyDown);
            input.send(c);
            return true;
        case RecordedChange::kMotion:
        case RecordedChange::kWheel:
            input.send(c);
            return true;
    }
    return true;
}

// The carriage return rewrites one line in place, and the trailing spaces cover what a longer text
// left. It has no newline, so it needs the flush to show at once.
void showProgress(double t, double total, size_t done, size_t all) {
    fprintf(stdout, "\rreplay %7.1f / %.1f s  %zu / %zu changes   ", t, total, done, all);
    fflush(stdout);
}

}  // namespace

// Adds to *recording without clearing it, so it must come in empty; changes left in it would make
// the start line look like a second one. After a fault it holds what was read up to there.
bool readRecording(const std::string& path, Recording* recording, std::string* error) {
    LineReader reader(path, error);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::string text;
    size_t number = 0;
    double lastTime = 0;
    bool started = false, ended = false;
    std::vector<bool> present;
    while (std::getline(file, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Even an empty line is refused after the end line. The end line itself is not required: a
        // recording that just stops is accepted.
        if (ended) return reader.fault(number, "a line after the end line");
        JsonValue line;
        std::string why;
        if (text.empty()) return reader.fault(number, "an empty line");
        if (!parseJson(text, &line, &why)) return reader.fault(number, "not JSON: " + why);
        if (line.type != JsonValue::kObject) return reader.fault(number, "not a JSON object");
        if (number == 1) {
            if (!readDescription(line, recording, reader)) return false;
            present.assign(recording->devices.size(), true);
            continue;
        }
        const std::string event = line["event"].text;
        if (event == "start") {
            // The second test also catches a start line that comes after the first change.
            if (started || !recording->changes.empty())
                return reader.fault(number, "a second start line");
            started = true;
        } else if (event == "end") {
            ended = true;
        } else if (event == "recording") {
            return reader.fault(number, "a second description");
        } else {
            if (!readChange(line, number, lastTime, recording, present, reader)) return false;
            lastTime = line["t"].number;
        }
    }
    if (number == 0) return reader.fault(1, "the file is empty");
    return true;
}

int replay(const Recording& recording, const ReplayOptions& options) {
    Bus bus;
    std::vector<Stick> sticks(recording.devices.size());
    bool anyJoystick = false;
    for (const RecordedDevice& d : recording.devices)
        anyJoystick = anyJoystick || d.kind == RecordedDevice::kJoystick;
    std::string error;
    // A recording of keys and mouse alone plays without the bus driver.
    if (anyJoystick && !bus.open(&error)) {
        fprintf(stderr, "voveved-virtual-devices: %s\n", error.c_str());
        return 1;
    }
    // Cleared before the handler goes in, so that a Ctrl+C arriving after that is not wiped out.
    InterlockedExchange(&gStop, 0);
    SetConsoleCtrlHandler(onCtrlC, TRUE);
    int code = 0;
    {
        // The order of these two matters on leaving the block: input, declared last, goes first
        // and empties its queue, then played unplugs and lets go.
        Played played(bus);
        InputSender input;
        // Counted before anything is plugged, so that joysticks already there do not pass for the
        // replay's.
        int before = anyJoystick ? listedJoysticks() : 0, plugged = 0;
        for (size_t i = 0; i < recording.devices.size(); ++i) {
            const RecordedDevice& d = recording.devices[i];
            if (d.kind != RecordedDevice::kJoystick) continue;
            sticks[i].controller = controllerFor(d);
            sticks[i].layout = sticks[i].controller.layout;
            if (!d.atStart) continue;  // plugged at its line
            if (!plug(bus, d, sticks[i], played)) return 1;
            ++plugged;
        }
        // With 1 joystick there before and 2 plugged, this waits until 3 are listed, for about 5
        // seconds at most. The unsigned difference of ticks stays right when GetTickCount wraps.
        // Giving up returns through Played, which unplugs them again.
        for (DWORD start = GetTickCount(); plugged > 0 && listedJoysticks() < before + plugged;
             Sleep(10)) {
            if (GetTickCount() - start > 5000) {
                fprintf(stderr,
                        "voveved-virtual-devices: the joysticks were plugged but DirectInput does "
                        "not list them\n");
                return 1;
            }
        }
        for (DWORD start = GetTickCount(); !gStop && GetTickCount() - start < options.after * 1000;)
            Sleep(10);

        const std::vector<RecordedChange>& changes = recording.changes;
        double total = changes.empty() ? 0 : changes.back().t;
        LARGE_INTEGER frequency, origin, now;
        QueryPerformanceFrequency(&frequency);
        // Taken after the wait above, so that t = 0 is the start of playback and not of plugging.
        QueryPerformanceCounter(&origin);
        auto elapsed = [&] {
            QueryPerformanceCounter(&now);
            return static_cast<double>(now.QuadPart - origin.QuadPart) /
                   static_cast<double>(frequency.QuadPart);
        };
        double lastShown = -1;
        for (size_t i = 0; i < changes.size() && !gStop;) {
            // At speed 2 a change at t = 3 is due after 1.5 s; at speed 0 each one is due at once.
            // Times count from the origin and not from the change before, so small delays do not
            // add up.
            double due = options.speed > 0 ? changes[i].t / options.speed : 0;
            while (!gStop) {
                double left = due - elapsed();
                if (left <= 0) break;
                if (options.progress && elapsed() - lastShown >= 0.25) {
                    lastShown = elapsed();
                    // Shown in the recording's own time, to compare with total: 1.5 s into a
                    // replay at speed 2 reads 3.0.
                    showProgress(lastShown * (options.speed > 0 ? options.speed : 1), total, i,
                                 changes.size());
                }
                // Sleep is coarse: the last millisecond is waited out.
                if (left > 0.002) Sleep(static_cast<DWORD>((left - 0.001) * 1000));
            }
            if (gStop) break;
            // The changes of one moment go together, a joystick's in one report.
            size_t end = i;
            // An exact comparison is enough, as equal numbers in the file parse to equal doubles.
            while (end < changes.size() && changes[end].t == changes[i].t) {
                if (!apply(changes[end], recording, bus, sticks, played, input)) return 1;
                ++end;
            }
            // Sent after the whole group is applied, so a control changed twice in one moment goes
            // out with its last value.
            for (Stick& stick : sticks) {
                if (!stick.changed || stick.id < 0) continue;
                stick.changed = false;
                if (!bus.setInput(stick.id, stick.layout, stick.input)) {
                    fprintf(stderr, "\nvoveved-virtual-devices: joystick %d is gone\n", stick.id);
                    return 1;
                }
            }
            i = end;
        }
        if (options.progress) {
            showProgress(total, total, gStop ? 0 : changes.size(), changes.size());
            fputs("\n", stdout);
        }
        // Readers poll: give them the last state before it is unplugged.
        if (!gStop) Sleep(300);
        if (input.failed()) {
            fputs("voveved-virtual-devices: SendInput refused some of the keys and mouse input\n",
                  stderr);
            code = 1;
        }
    }
    SetConsoleCtrlHandler(onCtrlC, FALSE);
    // A stop goes before a refused SendInput in the exit code. The block above has been left, so
    // Played has already done what the message says.
    if (gStop) {
        fputs("voveved-virtual-devices: stopped; what the replay plugged is unplugged\n", stderr);
        return 130;
    }
    return code;
}

}  // namespace vjoy
