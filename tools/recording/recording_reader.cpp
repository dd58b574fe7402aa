#include "recording/recording.h"

#include <stdio.h>

#include <fstream>
#include <set>

#include "recording/json_value.h"
#include "voveved.h"

namespace rec {

namespace {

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
    if (!v.isInteger() || v.number < static_cast<double>(low) ||
        v.number > static_cast<double>(high))
        return false;
    *out = static_cast<int>(v.number);
    return true;
}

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
    return v.type == JsonValue::kString;
}

// A joystick's counts; other kinds need none.
bool readCounts(const JsonValue& counts, RecordedDevice* device, size_t number,
                LineReader& reader) {
    if (device->kind != RecordedDevice::kJoystick) return true;
    if (!integer(counts, "axes", 0, kAxisCount, &device->axes))
        return reader.fault(number, range("axes", 0, kAxisCount));
    if (!integer(counts, "buttons", 0, kMaxButtons, &device->buttons))
        return reader.fault(number, range("buttons", 0, kMaxButtons));
    if (!integer(counts, "povs", 0, kMaxPovs, &device->povs))
        return reader.fault(number, range("povs", 0, kMaxPovs));
    return true;
}

bool readDescription(const JsonValue& line, Recording* recording, LineReader& reader) {
    if (line["event"].text != "recording") {
        return reader.fault(
            1, "not a recording: the first line must be voveved-probe --record's description");
    }
    const JsonValue& version = line["recordingVersion"];
    if (!version.isInteger()) return reader.fault(1, "the recording carries no recordingVersion");
    if (version.number < 1 || version.number > kRecordingVersion) {
        return reader.fault(1, "recordingVersion " +
                                   std::to_string(static_cast<long long>(version.number)) +
                                   " is unknown (this replay reads 1 to " +
                                   std::to_string(kRecordingVersion) + ")");
    }
    const JsonValue& devices = line["devices"];
    if (devices.type != JsonValue::kArray) return reader.fault(1, "\"devices\" must be a list");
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
    auto plugged = [&](size_t i) {
        return present[i] && devices[i].kind == kind && devices[i].index == index;
    };
    size_t device = 0;
    while (device < devices.size() && !plugged(device)) ++device;
    if (line["event"].text == "unplugged") {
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
        if (kind == RecordedDevice::kJoystick && line["counts"].type != JsonValue::kObject) {
            return reader.fault(
                number, named + " \"" + name + "\" is new and its line carries no \"counts\"");
        }
        if (!readCounts(line["counts"], &found, number, reader)) return false;
        devices.push_back(found);
        present.push_back(true);
    }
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
    if (t.number < lastTime) {
        char text[80];
        snprintf(text, sizeof text, "the time goes backwards: %.3f after %.3f", t.number, lastTime);
        return reader.fault(number, text);
    }
    if (event == "gap") {
        RecordedChange change = {};
        change.what = RecordedChange::kGap;
        change.t = t.number;
        change.device = kNoDevice;
        const JsonValue& seconds = line["seconds"];
        if (seconds.type != JsonValue::kNumber || seconds.number <= 0 || seconds.number > t.number)
            return reader.fault(number,
                                "a gap's \"seconds\" must be a number above 0, up to \"t\"");
        change.seconds = seconds.number;
        recording->changes.push_back(change);
        return true;
    }
    RecordedDevice::Kind kind;
    int index;
    if (!readKind(line["kind"], &kind) || !integer(line, "index", 0, 7, &index)) {
        return reader.fault(
            number,
            "a change needs a \"kind\" (joystick, keyboard or mouse) and an \"index\" from 0 to 7");
    }
    RecordedChange change = {};
    change.t = t.number;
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
        for (int a = 0; a < kAxisCount; ++a) {
            if (line["axis"].text == kAxisNames[a]) change.control = a;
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
    std::string text;
    size_t number = 0;
    double lastTime = 0;
    bool started = false, ended = false;
    std::vector<bool> present;
    while (std::getline(file, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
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

}  // namespace rec
