#include "live/events.h"

#include <stdio.h>

#include <chrono>
#include <thread>

#include "report/json_writer.h"
#include "report/names.h"
#include "report/exit_codes.h"
#include "report/failures.h"
#include "report/json_output.h"
#include "report/text_output.h"
#include "live/session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollPeriod(10);

// Writes one event, as text or as a JSON line.
class EventWriter {
public:
    EventWriter(std::ostream& out, bool json) : out_(out), json_(json) {}

    struct Field {
        enum Type { kNumber, kText, kStatus } type;
        const char* name;
        int64_t number;
        const char* text;
    };
    static Field number(const char* name, int64_t value) {
        return {Field::kNumber, name, value, nullptr};
    }
    static Field text(const char* name, const char* value) {
        return {Field::kText, name, 0, value};
    }
    // "status" and "statusName" in JSON, as every result there; in the text
    // "status" and the code as the listing shows it.
    static Field status(InputStatus code) { return {Field::kStatus, "status", code, nullptr}; }

    void write(double seconds, const WatchedDevice& device, const char* event,
               std::initializer_list<Field> fields) {
        if (json_) {
            JsonWriter json(out_, true);
            json.beginObject();
            json.key("t");
            json.value(seconds);
            json.field("event", event);
            json.field("kind", kindName(device.kind));
            json.field("index", device.info.index);
            for (const Field& field : fields) {
                switch (field.type) {
                    case Field::kNumber:
                        json.field(field.name, field.number);
                        break;
                    case Field::kText:
                        json.field(field.name, field.text);
                        break;
                    case Field::kStatus:
                        json.status(static_cast<InputStatus>(field.number));
                        break;
                }
            }
            json.endObject();
            return;
        }
        char stamp[32];
        snprintf(stamp, sizeof stamp, "%10.3f ", seconds);
        out_ << stamp << kindName(device.kind) << " #" << device.info.index << " " << event;
        for (const Field& field : fields) {
            out_ << " " << field.name << " ";
            switch (field.type) {
                case Field::kNumber:
                    out_ << field.number;
                    break;
                case Field::kText:
                    out_ << field.text;
                    break;
                case Field::kStatus:
                    out_ << describeStatus(static_cast<InputStatus>(field.number));
                    break;
            }
        }
        out_ << "\n";
    }

private:
    std::ostream& out_;
    bool json_;
};

// Compares a reading with the one before and writes what changed. before
// holds the last status read but the last good values, so that a read that
// fails for a while does not repeat, once it recovers, what had not changed.
void writeChanges(EventWriter& events, double t, const WatchedDevice& device,
                  const Reading& before, const Reading& now) {
    if (now.status != before.status) {
        std::string call = readCall(device);
        events.write(t, device, now.status == kInputOk ? "readOk" : "readFailed",
                     {EventWriter::text("call", call.c_str()), EventWriter::status(now.status)});
    }
    if (now.status != kInputOk) {
        return;
    }
    switch (device.kind) {
        case kDeviceKeyboard:
            for (int i = 0; i < kKeyCount; ++i) {
                if ((now.keys[i] != 0) != (before.keys[i] != 0)) {
                    events.write(t, device, now.keys[i] != 0 ? "keyDown" : "keyUp",
                                 {EventWriter::text("key", vovevedKeyName(i)),
                                  EventWriter::number("position", i)});
                }
            }
            break;
        case kDeviceMouse: {
            const MouseReading& mouse = now.mouse;
            if (mouse.position[0] != 0 || mouse.position[1] != 0) {
                events.write(t, device, "motion",
                             {EventWriter::number("dx", mouse.position[0]),
                              EventWriter::number("dy", mouse.position[1])});
            }
            if (mouse.position[2] != 0) {
                events.write(t, device, "wheel", {EventWriter::number("delta", mouse.position[2])});
            }
            for (int i = 0; i < kMouseButtonCount; ++i) {
                if ((mouse.buttons[i] != 0) != (before.mouse.buttons[i] != 0)) {
                    events.write(t, device, mouse.buttons[i] != 0 ? "buttonDown" : "buttonUp",
                                 {EventWriter::number("button", i)});
                }
            }
            break;
        }
        case kDeviceJoystick: {
            const JoystickValues& a = before.joystick;
            const JoystickValues& b = now.joystick;
            for (int i = 0; i < kJoystickAxisCount; ++i) {
                if (a.axes[i] != b.axes[i]) {
                    events.write(t, device, "axis",
                                 {EventWriter::text("axis", kAxisNames[i]),
                                  EventWriter::number("value", b.axes[i])});
                }
            }
            for (int i = 0; i < kJoystickButtonCount; ++i) {
                if ((a.buttons[i] != 0) != (b.buttons[i] != 0)) {
                    events.write(t, device, b.buttons[i] != 0 ? "buttonDown" : "buttonUp",
                                 {EventWriter::number("button", i)});
                }
            }
            for (int i = 0; i < kJoystickPovCount; ++i) {
                if (a.povs[i] != b.povs[i]) {
                    events.write(t, device, "pov",
                                 {EventWriter::number("pov", i),
                                  EventWriter::number("value", b.povs[i])});
                }
            }
            break;
        }
    }
}

// Before the first reading: nothing down, every POV centred.
Reading restingReading() {
    Reading reading;
    for (int32_t& pov : reading.joystick.povs) {
        pov = -1;
    }
    return reading;
}

void writeStart(std::ostream& out, bool json, const ProbeLibrary& lib, const LiveSession& session) {
    if (!json) {
        out << "voveved-probe " VOVEVED_VERSION_STRING " events from " << lib.path
            << " (Ctrl+C ends)\n";
        for (const WatchedDevice& device : session.devices) {
            out << "  " << kindName(device.kind) << " #" << device.info.index << " "
                << quotedName(device.info.name) << ": "
                << callText("openDevice", device.kind, device.info.index) << " -> "
                << describeStatus(device.info.open) << "\n";
        }
        out << std::flush;
        return;
    }
    JsonWriter writer(out, true);
    writer.beginObject();
    writer.field("event", "start");
    writeJsonHeader(writer);
    writer.key("library");
    writer.bytes(lib.path.data(), lib.path.size());
    writer.result("setup", session.setup);
    writer.key("devices");
    writer.beginArray();
    for (const WatchedDevice& device : session.devices) {
        writer.beginObject();
        writer.field("kind", kindName(device.kind));
        writer.field("index", device.info.index);
        writer.key("name");
        writer.bytes(device.info.name.bytes, device.info.name.length());
        writer.result("open", device.info.open);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
    out << std::flush;
}

}  // namespace

int runEvents(const ProbeLibrary& lib, const LiveSession& session, bool json, int seconds,
              std::ostream& out) {
    writeStart(out, json, lib, session);
    EventWriter events(out, json);
    // Per device: the status last read, and the values last read well.
    std::vector<Reading> last(session.devices.size(), restingReading());
    Clock::time_point start = Clock::now(), next = start;
    while (!StopOnCtrlC::stopRequested()) {
        std::chrono::duration<double> elapsed = Clock::now() - start;
        if (seconds > 0 && elapsed.count() >= seconds) {
            break;
        }
        for (size_t i = 0; i < session.devices.size(); ++i) {
            const WatchedDevice& device = session.devices[i];
            if (!device.info.opened()) {
                continue;
            }
            Reading now = readWatched(lib, device);
            writeChanges(events, elapsed.count(), device, last[i], now);
            if (now.status == kInputOk) {
                last[i] = now;
            } else {
                last[i].status = now.status;
            }
        }
        out << std::flush;
        next = std::max(next + kPollPeriod, Clock::now());
        std::this_thread::sleep_until(next);
    }

    Teardown teardown;
    FailedCall failure;
    endSession(lib, session, &teardown, &failure);
    if (json) {
        JsonWriter writer(out, true);
        writer.beginObject();
        writer.field("event", "end");
        writeTeardownJson(writer, teardown);
        writeOutcomeJson(writer, failure);
        writer.endObject();
    } else {
        writeTeardownText(teardown, out);
        writeResultText(failure, out);
    }
    out.flush();
    return failure.call.empty() ? kExitWorked : kExitFailed;
}
