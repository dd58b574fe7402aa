/*
 * Turns the difference between two readings of one device into events with typed fields. A change
 * of read status comes first, and the values are compared after it if the new read worked. Nothing
 * is kept here between calls: the caller holds the earlier reading and decides what replaces it,
 * starting from the resting reading so that a first comparison has something to differ from.
 */
#include "live/changes.h"

#include "report/names.h"

namespace {

ChangeField number(const char* name, int64_t value) {
    return {ChangeField::kNumber, name, value, {}};
}
ChangeField text(const char* name, std::string value) {
    return {ChangeField::kText, name, 0, std::move(value)};
}

}  // namespace

std::vector<Change> changesBetween(const WatchedDevice& device, const Reading& before,
                                   const Reading& now) {
    std::vector<Change> changes;
    // A second failure with the same status adds nothing, while a failure with another status is
    // reported as readFailed again.
    if (now.status != before.status) {
        changes.push_back(
            {now.status == kInputOk ? "readOk" : "readFailed",
             {text("call", readCall(device)), {ChangeField::kStatus, "status", now.status, {}}}});
    }
    if (now.status != kInputOk) {
        return changes;
    }
    switch (device.kind) {
        case kDeviceKeyboard:
            for (int i = 0; i < kKeyCount; ++i) {
                // Zero or not zero is what counts, so a key value going from 1 to 2 is no event.
                if ((now.keys[i] != 0) != (before.keys[i] != 0)) {
                    changes.push_back({now.keys[i] != 0 ? "keyDown" : "keyUp",
                                       {text("key", vovevedKeyName(i)), number("position", i)}});
                }
            }
            break;
        case kDeviceMouse: {
            const MouseReading& mouse = now.mouse;
            // Motion is compared with zero, not with before: two readings in a row with dx 3 are
            // two movements and give two events.
            if (mouse.position[0] != 0 || mouse.position[1] != 0) {
                changes.push_back(
                    {"motion", {number("dx", mouse.position[0]), number("dy", mouse.position[1])}});
            }
            if (mouse.position[2] != 0) {
                changes.push_back({"wheel", {number("delta", mouse.position[2])}});
            }
            for (int i = 0; i < kMouseButtonCount; ++i) {
                if ((mouse.buttons[i] != 0) != (before.mouse.buttons[i] != 0)) {
                    changes.push_back(
                        {mouse.buttons[i] != 0 ? "buttonDown" : "buttonUp", {number("button", i)}});
                }
            }
            break;
        }
        case kDeviceJoystick: {
            const JoystickValues& a = before.joystick;
            const JoystickValues& b = now.joystick;
            for (int i = 0; i < kJoystickAxisCount; ++i) {
                // There is no dead zone: an axis going from 100 to 101 gives an event carrying
                // 101, the new position and not the step.
                if (a.axes[i] != b.axes[i]) {
                    changes.push_back(
                        {"axis", {text("axis", kAxisNames[i]), number("value", b.axes[i])}});
                }
            }
            for (int i = 0; i < kJoystickButtonCount; ++i) {
                if ((a.buttons[i] != 0) != (b.buttons[i] != 0)) {
                    changes.push_back(
                        {b.buttons[i] != 0 ? "buttonDown" : "buttonUp", {number("button", i)}});
                }
            }
            for (int i = 0; i < kJoystickPovCount; ++i) {
                if (a.povs[i] != b.povs[i]) {
                    changes.push_back({"pov", {number("pov", i), number("value", b.povs[i])}});
                }
            }
            break;
        }
    }
    return changes;
}

Change replugChange(const WatchedDevice& device, bool plugged) {
    const ProductName& name = device.info.name;
    Change change{plugged ? "plugged" : "unplugged",
                  {{ChangeField::kName, "name", 0, std::string(name.bytes, name.length())}}};
    if (plugged) {
        change.fields.push_back({ChangeField::kStatus, "open", device.info.open, {}});
    }
    return change;
}

Reading restingReading() {
    Reading reading;
    // -1 is centred while 0 is a direction, so a POV already held at 0 shows up in the first
    // comparison.
    for (int32_t& pov : reading.joystick.povs) {
        pov = -1;
    }
    return reading;
}
