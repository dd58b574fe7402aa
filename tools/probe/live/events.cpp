#include "live/events.h"

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <thread>

#include "live/changes.h"
#include "live/console_screen.h"
#include "live/device_changes.h"
#include "live/session.h"
#include "report/exit_codes.h"
#include "report/failures.h"
#include "report/json_output.h"
#include "report/json_writer.h"
#include "report/names.h"
#include "report/text_output.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollPeriod(10);

// Writes one change, as text or as a JSON line. In the text a field named as
// its event is written without its name ("axis X", not "axis axis X").
void writeChange(std::ostream& out, bool json, double seconds, const WatchedDevice& device,
                 const Change& change) {
    if (json) {
        JsonWriter writer(out, true);
        writer.beginObject();
        writer.key("t");
        writer.value(seconds);
        writer.field("event", change.event);
        writer.field("kind", kindName(device.kind));
        writer.field("index", device.info.index);
        for (const ChangeField& field : change.fields) {
            switch (field.type) {
                case ChangeField::kNumber:
                    writer.field(field.name, field.number);
                    break;
                case ChangeField::kText:
                    writer.field(field.name, field.text.c_str());
                    break;
                case ChangeField::kName:
                    writer.key(field.name);
                    writer.bytes(field.text.data(), field.text.size());
                    break;
                case ChangeField::kStatus:
                    if (strcmp(field.name, "status") == 0) {
                        writer.status(static_cast<InputStatus>(field.number));
                    } else {
                        writer.result(field.name, static_cast<InputStatus>(field.number));
                    }
                    break;
            }
        }
        // A device found during the run may be one no header described: its
        // counts let a replay plug one like it.
        if (strcmp(change.event, "plugged") == 0) writeCounts(writer, device);
        writer.endObject();
        return;
    }
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%10.3f ", seconds);
    out << stamp << kindName(device.kind) << " #" << device.info.index << " " << change.event;
    for (const ChangeField& field : change.fields) {
        out << " ";
        if (strcmp(field.name, change.event) != 0) {
            out << field.name << " ";
        }
        switch (field.type) {
            case ChangeField::kNumber:
                out << field.number;
                break;
            case ChangeField::kText:
                out << field.text;
                break;
            case ChangeField::kName: {
                ProductName name;
                memcpy(name.bytes, field.text.data(), field.text.size());
                out << quotedName(name);
                break;
            }
            case ChangeField::kStatus:
                out << describeStatus(static_cast<InputStatus>(field.number));
                break;
        }
    }
    out << "\n";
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

void writeCounts(JsonWriter& json, const WatchedDevice& device) {
    const DeviceReport& info = device.info;
    json.key("counts");
    json.beginObject();
    if (device.kind == kDeviceKeyboard) {
        json.field("keys", info.buttons);
    } else {
        json.field("axes", info.axes);
        json.field("buttons", info.buttons);
        if (device.kind == kDeviceJoystick) json.field("povs", info.povs);
    }
    json.endObject();
}

EventWriter::EventWriter(const ProbeLibrary& lib, const LiveSession& session, bool json,
                         std::ostream& out)
    : out_(out),
      json_(json),
      start_(Clock::now()),
      last_(session.devices.size(), restingReading()) {
    writeStart(out, json, lib, session);
}

double EventWriter::elapsed() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void EventWriter::reading(LiveSession& session, size_t device, const Reading& now) {
    WatchedDevice& watched = session.devices[device];
    if (beforeFirstReport(watched, now)) {
        return;  // nothing real to compare yet
    }
    // The first reading is compared with a device at rest, so that a
    // joystick's position shows at once.
    double seconds = elapsed();
    for (const Change& change : changesBetween(watched, last_[device], now)) {
        writeChange(out_, json_, seconds, watched, change);
    }
    if (now.status == kInputOk) {
        last_[device] = now;
    } else {
        last_[device].status = now.status;
    }
}

void EventWriter::replugged(const LiveSession& session, const std::vector<Replug>& replugs) {
    last_.resize(session.devices.size(), restingReading());
    double seconds = elapsed();
    for (const Replug& replug : replugs) {
        const WatchedDevice& device = session.devices[replug.device];
        writeChange(out_, json_, seconds, device, replugChange(device, replug.plugged));
        // A device that comes back starts afresh, as at the start.
        last_[replug.device] = restingReading();
    }
}

void EventWriter::end(const Teardown& teardown, const FailedCall& failure) {
    if (json_) {
        JsonWriter writer(out_, true);
        writer.beginObject();
        writer.field("event", "end");
        writeTeardownJson(writer, teardown);
        writeOutcomeJson(writer, failure);
        writer.endObject();
    } else {
        writeTeardownText(teardown, out_);
        writeResultText(failure, out_);
    }
    out_.flush();
}

int runEvents(const ProbeLibrary& lib, LiveSession& session, bool json, int seconds,
              std::ostream& out) {
    EventWriter events(lib, session, json, out);
    DeviceChanges deviceChanges;
    Clock::time_point next = Clock::now();
    while (!StopOnCtrlC::stopRequested() && out) {
        if (seconds > 0 && events.elapsed() >= seconds) {
            break;
        }
        bool failing = false;
        for (size_t i = 0; i < session.devices.size(); ++i) {
            const WatchedDevice& device = session.devices[i];
            if (!device.present || !device.info.opened()) {
                continue;
            }
            Reading now = readWatched(lib, device);
            events.reading(session, i, now);
            failing = failing || now.status != kInputOk;
        }
        if (deviceChanges.due(session, failing)) {
            events.replugged(session, renewSession(lib, &session));
        }
        out << std::flush;
        next = std::max(next + kPollPeriod, Clock::now());
        std::this_thread::sleep_until(next);
    }
    bool outputFailed = !out;
    // Ctrl+C in a terminal leaves the cursor after the "^C" it echoed.
    if (StopOnCtrlC::stopRequested() && ConsoleScreen::attached()) {
        out << "\n";
    }

    Teardown teardown;
    FailedCall failure;
    endSession(lib, session, &teardown, &failure);
    events.end(teardown, failure);
    return failure.call.empty() && !outputFailed ? kExitWorked : kExitFailed;
}
