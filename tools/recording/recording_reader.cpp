#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "recording/recording.h"
#include "voveved.h"

namespace rec {

namespace {

using nlohmann::json;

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

// A member, or null when the object has none.
const json& member(const json& object, const char* key) {
    static const json missing;
    auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

// A string member's text, or empty when it is missing or not a string.
std::string text(const json& object, const char* key) {
    const json& v = member(object, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

bool isString(const json& object, const char* key) {
    return member(object, key).is_string();
}

// A whole number member within [low, high] (1 and 1.0 alike, 1.5 not).
bool integer(const json& object, const char* key, long long low, long long high, int* out) {
    const json& v = member(object, key);
    if (!v.is_number()) return false;
    double n = v.get<double>();
    if (floor(n) != n || n < static_cast<double>(low) || n > static_cast<double>(high))
        return false;
    *out = static_cast<int>(n);
    return true;
}

std::string range(const char* key, long long low, long long high) {
    return std::string("\"") + key + "\" needs a whole number from " + std::to_string(low) +
           " to " + std::to_string(high);
}

// One line as a JSON value; on a fault, why says where and what, as
// "not JSON at column 7: ...".
bool parseLine(const std::string& line, json* value, std::string* why) {
    try {
        *value = json::parse(line);
        return true;
    } catch (const json::parse_error& e) {
        // The library's message reads "[json.exception...] parse error at
        // line 1, column N: what"; the line is the file's, the rest is kept.
        std::string what = e.what();
        size_t at = what.find(": ");
        what = at == std::string::npos ? what : what.substr(at + 2);
        // "syntax error while parsing value - invalid literal": the kind of
        // value parsed says nothing to whoever edits the file.
        size_t dash = what.find(" - ");
        if (what.compare(0, 13, "syntax error ") == 0 && dash != std::string::npos)
            what = what.substr(dash + 3);
        *why = "not JSON at column " + std::to_string(e.byte) + ": " + what;
        return false;
    }
}

const char* kindText(RecordedDevice::Kind kind) {
    return kind == RecordedDevice::kJoystick   ? "joystick"
           : kind == RecordedDevice::kKeyboard ? "keyboard"
                                               : "mouse";
}

bool readKind(const json& object, RecordedDevice::Kind* kind) {
    std::string v = text(object, "kind");
    if (v == "joystick")
        *kind = RecordedDevice::kJoystick;
    else if (v == "keyboard")
        *kind = RecordedDevice::kKeyboard;
    else if (v == "mouse")
        *kind = RecordedDevice::kMouse;
    else
        return false;
    return true;
}

// A joystick's counts; other kinds need none.
bool readCounts(const json& counts, RecordedDevice* device, size_t number, LineReader& reader) {
    if (device->kind != RecordedDevice::kJoystick) return true;
    if (!integer(counts, "axes", 0, kAxisCount, &device->axes))
        return reader.fault(number, range("axes", 0, kAxisCount));
    if (!integer(counts, "buttons", 0, kMaxButtons, &device->buttons))
        return reader.fault(number, range("buttons", 0, kMaxButtons));
    if (!integer(counts, "povs", 0, kMaxPovs, &device->povs))
        return reader.fault(number, range("povs", 0, kMaxPovs));
    return true;
}

bool readDescription(const json& line, size_t number, Recording* recording, LineReader& reader) {
    if (text(line, "event") != "recording") {
        return reader.fault(
            number, "not a recording: the first line must be voveved-probe --record's description");
    }
    const json& version = member(line, "recordingVersion");
    int known;
    if (!version.is_number())
        return reader.fault(number, "the recording carries no recordingVersion");
    if (!integer(line, "recordingVersion", 1, kRecordingVersion, &known)) {
        char shown[40];
        snprintf(shown, sizeof shown, "%.15g", version.get<double>());
        return reader.fault(number, std::string("recordingVersion ") + shown +
                                        " is unknown (this replay reads 1 to " +
                                        std::to_string(kRecordingVersion) + ")");
    }
    const json& devices = member(line, "devices");
    if (!devices.is_array()) return reader.fault(number, "\"devices\" must be a list");
    std::set<std::pair<int, int>> seen;
    for (const json& d : devices) {
        RecordedDevice device;
        if (!d.is_object()) return reader.fault(number, "a device must be a JSON object");
        const json& counts = member(d, "counts");
        if (!readKind(d, &device.kind))
            return reader.fault(number, "a device's \"kind\" must be joystick, keyboard or mouse");
        if (!integer(d, "index", 0, 7, &device.index))
            return reader.fault(number, range("index", 0, 7));
        if (!isString(d, "name"))
            return reader.fault(number, "a device's \"name\" must be a string");
        device.name = text(d, "name");
        if (!seen.insert({device.kind, device.index}).second) {
            return reader.fault(number, std::string(kindText(device.kind)) + " #" +
                                            std::to_string(device.index) + " is described twice");
        }
        if (!counts.is_object() && device.kind == RecordedDevice::kJoystick)
            return reader.fault(number, "a joystick's \"counts\" must be a JSON object");
        if (!readCounts(counts, &device, number, reader)) return false;
        recording->devices.push_back(device);
    }
    return true;
}

// A plugged or unplugged line: present[i] says whether devices[i] is plugged
// at this line.
bool readReplug(const json& line, size_t number, RecordedDevice::Kind kind, int index,
                Recording* recording, std::vector<bool>& present, RecordedChange* change,
                LineReader& reader) {
    const std::string named = std::string(kindText(kind)) + " #" + std::to_string(index);
    if (!isString(line, "name")) return reader.fault(number, "\"name\" must be a string");
    const std::string name = text(line, "name");
    std::vector<RecordedDevice>& devices = recording->devices;
    auto plugged = [&](size_t i) {
        return present[i] && devices[i].kind == kind && devices[i].index == index;
    };
    size_t device = 0;
    while (device < devices.size() && !plugged(device)) ++device;
    if (text(line, "event") == "unplugged") {
        change->what = RecordedChange::kUnplugged;
        if (device == devices.size())
            return reader.fault(number, named + " is unplugged, but none is plugged at this point");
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
        found.atStart = false;
        const json& counts = member(line, "counts");
        if (kind == RecordedDevice::kJoystick && !counts.is_object()) {
            return reader.fault(
                number, named + " \"" + name + "\" is new and its line carries no \"counts\"");
        }
        if (!readCounts(counts, &found, number, reader)) return false;
        devices.push_back(found);
        present.push_back(true);
    }
    devices[device].index = index;
    present[device] = true;
    change->device = device;
    return true;
}

// One change line into the recording, checked against its device.
bool readChange(const json& line, size_t number, double lastTime, Recording* recording,
                std::vector<bool>& present, LineReader& reader) {
    const std::string event = text(line, "event");
    const json& t = member(line, "t");
    double time = t.is_number() ? t.get<double>() : -1;
    if (time < 0 || time > kMaxSeconds) {
        char what[80];
        snprintf(what, sizeof what, "\"t\" must be a number of seconds from 0 to %.0f",
                 kMaxSeconds);
        return reader.fault(number, what);
    }
    if (time < lastTime) {
        char what[80];
        snprintf(what, sizeof what, "the time goes backwards: %.3f after %.3f", time, lastTime);
        return reader.fault(number, what);
    }
    if (event == "gap") {
        RecordedChange change = {};
        change.what = RecordedChange::kGap;
        change.t = time;
        change.device = kNoDevice;
        const json& seconds = member(line, "seconds");
        if (!seconds.is_number() || seconds.get<double>() <= 0 || seconds.get<double>() > time)
            return reader.fault(number,
                                "a gap's \"seconds\" must be a number above 0, up to \"t\"");
        change.seconds = seconds.get<double>();
        recording->changes.push_back(change);
        return true;
    }
    RecordedDevice::Kind kind;
    int index;
    if (!readKind(line, &kind) || !integer(line, "index", 0, 7, &index)) {
        return reader.fault(
            number,
            "a change needs a \"kind\" (joystick, keyboard or mouse) and an \"index\" from 0 to 7");
    }
    RecordedChange change = {};
    change.t = time;
    if (event == "plugged" || event == "unplugged") {
        if (!readReplug(line, number, kind, index, recording, present, &change, reader))
            return false;
        recording->changes.push_back(change);
        return true;
    }
    // The device plugged at that index now; else whether one was before.
    size_t device = recording->devices.size();
    bool described = false;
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
    RecordedDevice& d = recording->devices[device];
    change.device = device;
    auto needs = [&](RecordedDevice::Kind k) {
        return kind == k ||
               reader.fault(number, "\"" + event + "\" is not an event of a " + kindText(kind));
    };
    if (event == "axis") {
        if (!needs(RecordedDevice::kJoystick)) return false;
        change.what = RecordedChange::kAxis;
        change.control = -1;
        const std::string axis = text(line, "axis");
        for (int a = 0; a < kAxisCount; ++a) {
            if (axis == kAxisNames[a]) change.control = a;
        }
        if (change.control < 0)
            return reader.fault(number, "\"axis\" must be one of X Y Z Rx Ry Rz S0 S1");
        if (!integer(line, "value", -32768, 32767, &change.value))
            return reader.fault(number, range("value", -32768, 32767));
        d.axesUsed |= 1u << change.control;
    } else if (event == "pov") {
        if (!needs(RecordedDevice::kJoystick)) return false;
        change.what = RecordedChange::kPov;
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
        int count = kind == RecordedDevice::kMouse      ? kMouseButtons
                    : kind == RecordedDevice::kJoystick ? d.buttons
                                                        : 0;
        if (count == 0 || !integer(line, "button", 0, count - 1, &change.control)) {
            return reader.fault(number, std::string(kindText(kind)) + " #" + std::to_string(index) +
                                            " has " + std::to_string(count) +
                                            " buttons: \"button\" is out of range");
        }
        if (change.control + 1 > d.buttonsUsed) d.buttonsUsed = change.control + 1;
    } else if (event == "keyDown" || event == "keyUp") {
        if (!needs(RecordedDevice::kKeyboard)) return false;
        change.what = event == "keyDown" ? RecordedChange::kKeyDown : RecordedChange::kKeyUp;
        if (!integer(line, "position", 0, kKeyCount - 1, &change.control))
            return reader.fault(number, range("position", 0, kKeyCount - 1));
        if (text(line, "key") != vovevedKeyName(change.control)) {
            return reader.fault(number, "position " + std::to_string(change.control) +
                                            " is the key " + vovevedKeyName(change.control) +
                                            ", not \"" + text(line, "key") + "\"");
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
        change.what = event == "readFailed" ? RecordedChange::kReadFailed : RecordedChange::kReadOk;
    } else {
        return reader.fault(number, "an unknown event \"" + event + "\"");
    }
    recording->changes.push_back(change);
    return true;
}

}  // namespace

bool readRecording(const std::string& path, Recording* recording, std::string* error) {
    LineReader reader(path, error);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    size_t number = 0;
    double lastTime = 0;
    bool described = false, started = false, ended = false;
    std::vector<bool> present;
    while (std::getline(file, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An editor's byte order mark is harmless at the start of the file.
        const char kBom[] = "\xEF\xBB\xBF";
        if (line.compare(0, 3, kBom) == 0) {
            if (number != 1) return reader.fault(number, "a byte order mark inside the file");
            line.erase(0, 3);
        }
        // Blank lines are harmless wherever they stand.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (ended) return reader.fault(number, "a line after the end line");
        json value;
        std::string why;
        if (!parseLine(line, &value, &why)) return reader.fault(number, why);
        if (!value.is_object()) return reader.fault(number, "not a JSON object");
        if (!described) {
            if (!readDescription(value, number, recording, reader)) return false;
            integer(value, "recordingVersion", 1, kRecordingVersion, &recording->version);
            present.assign(recording->devices.size(), true);
            described = true;
            continue;
        }
        const std::string event = text(value, "event");
        if (event == "start") {
            if (started) return reader.fault(number, "a second start line");
            if (!recording->changes.empty())
                return reader.fault(number, "a start line after a change");
            started = true;
            const json& t = member(value, "t");
            if (t.is_number()) recording->start = t.get<double>();
        } else if (event == "end") {
            ended = true;
            const json& t = member(value, "t");
            if (t.is_number()) recording->end = t.get<double>();
        } else if (event == "recording") {
            return reader.fault(number, "a second description");
        } else {
            if (!readChange(value, number, lastTime, recording, present, reader)) return false;
            lastTime = recording->changes.back().t;
        }
    }
    if (!described) return reader.fault(number == 0 ? 1 : number, "the file is empty");
    return true;
}

bool readRecording(const std::string& path, RecordingSink* sink, std::string* error) {
    Recording recording;
    if (!readRecording(path, &recording, error)) return false;
    std::vector<RecordedDevice> devices(recording.devices.begin(),
                                        recording.devices.begin() +
                                            std::count_if(recording.devices.begin(), recording.devices.end(),
                                                          [](const RecordedDevice& d) { return d.atStart; }));
    sink->described(devices, recording.version);
    sink->started(recording.start);
    for (const RecordedChange& c : recording.changes) {
        while (c.device != kNoDevice && c.device >= devices.size()) devices.push_back(recording.devices[devices.size()]);
        sink->change(c, devices);
    }
    sink->ended(recording.end);
    return true;
}

}  // namespace rec
