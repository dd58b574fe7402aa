#include "recording_compare.h"

#include <stdio.h>

#include <map>
#include <utility>

#include "recording/quoted_name.h"
#include "voveved.h"

namespace vjoy {
namespace {

using rec::RecordedChange;
using rec::RecordedDevice;
using rec::Recording;

// The recorders read about 100 times a second: a value held for less than
// some two reads may have merged with the next one in either recording.
constexpr double kMergeSeconds = 0.025;

struct Sample {
    double t;
    int value;
};

struct Control {
    std::string label;
    int rest = 0;
    std::vector<Sample> sides[2];
};

// A joystick by its name, and by which of that name it was when a
// recording holds several: the replay plugs them by name, and DirectInput
// may number them otherwise on the maintainer's machine.
struct Joystick {
    std::string label;
    bool atStart[2] = {false, false};
    bool in[2] = {false, false};
    std::vector<int> presence[2];  // 1 plugged, 0 unplugged, in order
};

std::string format(const char* pattern, double t) {
    char text[32];
    snprintf(text, sizeof text, pattern, t);
    return text;
}

// Under the bus POVs turn in 45 degree steps: a recorded 30 plays as 45.
int povStep(int degrees) {
    return degrees < 0 ? -1 : (degrees + 22) / 45 % 8 * 45;
}

class Comparison {
public:
    void add(const Recording& recording, int side) {
        std::vector<std::string> keys = joystickKeys(recording, side);
        double origin = -1;
        for (const RecordedChange& change : recording.changes) {
            if (change.device == rec::kNoDevice) continue;  // a gap
            const RecordedDevice& device = recording.devices[change.device];
            const std::string& key = keys[change.device];
            switch (change.what) {
                case RecordedChange::kPlugged:
                case RecordedChange::kUnplugged:
                    if (device.kind == RecordedDevice::kJoystick)
                        joysticks_[key].presence[side].push_back(change.what ==
                                                                 RecordedChange::kPlugged);
                    continue;
                case RecordedChange::kMotion:
                    motion_[side][0] += change.value;
                    motion_[side][1] += change.dy;
                    break;
                case RecordedChange::kWheel:
                    wheel_[side] += change.value;
                    break;
                case RecordedChange::kAxis:
                    sample(key + " axis " + rec::kAxisNames[change.control], 0, side, change.t,
                           change.value);
                    break;
                case RecordedChange::kPov:
                    // Under Wine 8 only a joystick's first POV reads apart.
                    if (change.control != 0) continue;
                    sample(key + " pov 0", -1, side, change.t, povStep(change.value));
                    break;
                case RecordedChange::kButtonDown:
                case RecordedChange::kButtonUp: {
                    std::string owner = device.kind == RecordedDevice::kMouse ? "mouse" : key;
                    sample(owner + " button " + std::to_string(change.control), 0, side, change.t,
                           change.what == RecordedChange::kButtonDown);
                    break;
                }
                case RecordedChange::kKeyDown:
                case RecordedChange::kKeyUp:
                    sample(std::string("key ") + vovevedKeyName(change.control) + " (position " +
                               std::to_string(change.control) + ")",
                           0, side, change.t, change.what == RecordedChange::kKeyDown);
                    break;
                // What the recorder met, not what a device did.
                case RecordedChange::kReadFailed:
                case RecordedChange::kReadOk:
                case RecordedChange::kGap:
                    continue;
            }
            if (origin < 0) origin = change.t;
        }
        for (auto& [key, control] : controls_) {
            for (Sample& s : control.sides[side]) s.t -= origin;
        }
    }

    std::vector<std::string> differences() const {
        std::vector<std::string> lines;
        for (const auto& [key, joystick] : joysticks_) {
            std::string line = presenceDifference(joystick);
            if (!line.empty()) lines.push_back(line);
        }
        for (const auto& [key, control] : controls_) {
            // A joystick only the replay's recording saw is another program's;
            // one it did not see at all is named once, above.
            auto owner = joysticks_.find(ownerKey(key));
            if (owner != joysticks_.end() && (!owner->second.in[0] || !owner->second.in[1]))
                continue;
            std::string line = valueDifference(control);
            if (!line.empty()) lines.push_back(line);
        }
        if (motion_[0][0] != motion_[1][0] || motion_[0][1] != motion_[1][1]) {
            lines.push_back("mouse motion: " + std::to_string(motion_[0][0]) + "," +
                            std::to_string(motion_[0][1]) + " in all recorded, " +
                            std::to_string(motion_[1][0]) + "," + std::to_string(motion_[1][1]) +
                            " replayed");
        }
        if (wheel_[0] != wheel_[1]) {
            lines.push_back("mouse wheel: " + std::to_string(wheel_[0]) + " in all recorded, " +
                            std::to_string(wheel_[1]) + " replayed");
        }
        return lines;
    }

private:
    // Per device, its joystick's key ("" for a keyboard or a mouse), made of
    // control characters so that it sorts first and never meets a label.
    std::vector<std::string> joystickKeys(const Recording& recording, int side) {
        std::vector<std::string> keys;
        std::map<std::string, int> seen;
        for (const RecordedDevice& device : recording.devices) {
            if (device.kind != RecordedDevice::kJoystick) {
                keys.emplace_back();
                continue;
            }
            int which = seen[device.name]++;
            std::string key = "\x1f" + device.name + "\x1f" + std::to_string(which) + "\x1f";
            Joystick& joystick = joysticks_[key];
            joystick.label = "joystick " + rec::quotedName(device.name) +
                             (which > 0 ? " (the " + std::to_string(which + 1) + ". of that name)"
                                        : std::string());
            joystick.in[side] = true;
            joystick.atStart[side] = device.atStart;
            keys.push_back(key);
        }
        return keys;
    }

    // The joystick's key a control's key starts with, or "".
    static std::string ownerKey(const std::string& key) {
        if (key.empty() || key[0] != '\x1f') return "";
        return key.substr(0, key.find('\x1f', key.find('\x1f', 1) + 1) + 1);
    }

    void sample(const std::string& key, int rest, int side, double t, int value) {
        Control& control = controls_[key];
        if (control.label.empty()) {
            auto owner = joysticks_.find(ownerKey(key));
            control.label = owner != joysticks_.end()
                                ? owner->second.label + key.substr(owner->first.size())
                                : key;
            control.rest = rest;
        }
        std::vector<Sample>& samples = control.sides[side];
        int last = samples.empty() ? rest : samples.back().value;
        if (value != last) samples.push_back({t, value});
    }

    static std::string presenceDifference(const Joystick& joystick) {
        if (!joystick.in[0]) return "";
        if (!joystick.in[1]) return joystick.label + ": recorded, not in the replay's recording";
        std::vector<int> a = joystick.presence[0], b = joystick.presence[1];
        // The replay plugs its joysticks as it starts, which the second
        // recorder may see, and unplugs them as it ends.
        if (joystick.atStart[0] && !joystick.atStart[1] && !b.empty() && b.front() == 1)
            b.erase(b.begin());
        if (b.size() == a.size() + 1 && b.back() == 0) b.pop_back();
        if (a == b) return "";
        auto count = [](const std::vector<int>& list, int value) {
            int n = 0;
            for (int v : list) n += v == value;
            return std::to_string(n);
        };
        return joystick.label + ": unplugged " + count(a, 0) + " and plugged " + count(a, 1) +
               " times recorded, " + count(b, 0) + " and " + count(b, 1) + " replayed";
    }

    // Values in order; a value one side held too briefly to be sure of may
    // be missing on the other.
    static std::string valueDifference(const Control& control) {
        const std::vector<Sample>& a = control.sides[0];
        const std::vector<Sample>& b = control.sides[1];
        auto brief = [](const std::vector<Sample>& s, size_t i) {
            return i + 1 < s.size() && s[i + 1].t - s[i].t < kMergeSeconds;
        };
        size_t i = 0, j = 0;
        int last = control.rest;
        // A value equal to the last matched one comes after a brief one left out.
        while (i < a.size() || j < b.size()) {
            bool inA = i < a.size(), inB = j < b.size();
            if (inA && inB && a[i].value == b[j].value && a[i].value != last) {
                last = a[i].value;
                ++i, ++j;
            } else if (inA && (a[i].value == last || brief(a, i))) {
                ++i;
            } else if (inB && (b[j].value == last || brief(b, j))) {
                ++j;
            } else {
                auto at = [](const std::vector<Sample>& s, size_t k) {
                    return k < s.size() ? std::to_string(s[k].value) + format(" at %.3f s", s[k].t)
                                        : std::string("nothing more");
                };
                return control.label + ": " + at(a, i) + " recorded, " + at(b, j) + " replayed (" +
                       std::to_string(a.size()) + " changes recorded, " + std::to_string(b.size()) +
                       " replayed)";
            }
        }
        return "";
    }

    std::map<std::string, Joystick> joysticks_;
    std::map<std::string, Control> controls_;
    long long motion_[2][2] = {{0, 0}, {0, 0}};
    long long wheel_[2] = {0, 0};
};

}  // namespace

std::vector<std::string> compareRecordings(const Recording& recorded, const Recording& replayed) {
    Comparison comparison;
    comparison.add(recorded, 0);
    comparison.add(replayed, 1);
    return comparison.differences();
}

}  // namespace vjoy
