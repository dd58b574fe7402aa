/*
 * Polls the watched devices and writes what changes as a stream of timestamped lines, text or
 * JSON. runEvents takes a Reading of each readable device per round and passes it to EventWriter,
 * which compares it with the one held in last_ for that device and collects lines in lines_. One
 * flush per round moves them to the OutputQueue, whose own thread writes them. When a round renews
 * the session, the replugs must reach EventWriter before the next round's readings, since that
 * call grows last_ to match session.devices. The end line follows the closing of the session,
 * because it reports the teardown.
 */
#include "live/events.h"

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <thread>

#include "live/changes.h"
#include "live/device_changes.h"
#include "live/read_timing.h"
#include "live/session.h"
#include "report/exit_codes.h"
#include "report/failures.h"
#include "report/json_output.h"
#include "report/json_writer.h"
#include "report/names.h"
#include "report/text_output.h"

namespace {

using Clock = std::chrono::steady_clock;
// EventWriter gets this period too, so in runEvents a gap line appears once two readings are more
// than 20 ms apart.
constexpr std::chrono::milliseconds kReadPeriod(10);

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
                    // Passed with its length, because a plain C string would end at the first zero
                    // byte.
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
    // Right-aligned in ten columns so that the lines stack: 12.3456 becomes four spaces and
    // "12.346".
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
                // quotedName takes a ProductName, so the bytes go back into one; the text must be
                // no longer than its bytes array.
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

// Reads that did not happen when due: the changes of that time may have
// merged into the reading after it.
void writeGap(std::ostream& out, bool json, double seconds, double length) {
    if (json) {
        JsonWriter writer(out, true);
        writer.beginObject();
        writer.key("t");
        writer.value(seconds);
        writer.field("event", "gap");
        writer.key("seconds");
        writer.value(length);
        writer.endObject();
        return;
    }
    char text[64];
    // The stamp is the time of the reading that ended the gap, not of its start: readings at 4.950
    // and 5.000 give "5.000 gap seconds 0.050".
    snprintf(text, sizeof text, "%10.3f gap seconds %.3f\n", seconds, length);
    out << text;
}

// Said once per kind: the devices beyond what the library keeps are not
// followed, and no line comes of their plugs and unplugs.
void writeMoreThanKept(std::ostream& out, bool json, double seconds, DeviceKind kind,
                       size_t listed) {
    if (json) {
        JsonWriter writer(out, true);
        writer.beginObject();
        writer.key("t");
        writer.value(seconds);
        writer.field("event", "moreThanKept");
        writer.field("kind", kindName(kind));
        writer.field("listed", int64_t(listed));
        writer.field("kept", int64_t(kKindCapacity[kind]));
        writer.endObject();
        return;
    }
    char text[96];
    // Both counts are size_t and are cast to match %d.
    snprintf(text, sizeof text, "%10.3f %s moreThanKept listed %d kept %d\n", seconds,
             kindName(kind), int(listed), int(kKindCapacity[kind]));
    out << text;
}

// Opens nothing itself: the setup and open results were stored in the session before. Text takes a
// heading and a line per device, while JSON packs everything into a single object, so that the
// stream stays one object per line. How the run will end is told in the text form only.
void writeStart(std::ostream& out, bool json, const ProbeLibrary& lib, const LiveSession& session,
                int seconds) {
    if (!json) {
        out << "voveved-probe " VOVEVED_VERSION_STRING " events from " << lib.path << " ("
            << endingText(seconds) << ")\n";
        for (const WatchedDevice& device : session.devices) {
            out << "  " << kindName(device.kind) << " #" << device.info.index << " "
                << quotedName(device.info.name) << ": "
                << callText("openDevice", device.kind, device.info.index) << " -> "
                << describeStatus(device.info.open) << "\n";
        }
        return;
    }
    JsonWriter writer(out, true);
    writer.beginObject();
    // The moment the stream starts: what a device does before its first
    // change is measured from here.
    writer.key("t");
    writer.value(0.0);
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
}

}  // namespace

// Zero and negative both mean no time limit, matching the seconds > 0 test in runEvents.
std::string endingText(int seconds) {
    if (seconds <= 0) return "Ctrl+C ends";
    return "ends after " + std::to_string(seconds) + " s, or at Ctrl+C";
}

// Adds a key and its object, so the caller must have a JSON object open. A keyboard's key count is
// held in info.buttons, the field that holds the button count of the other kinds.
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

// Starts the clock and gives each device a resting reading to be compared with, then writes and
// flushes the start line, so output must already accept text. It is kept by reference and has to
// outlive this object.
EventWriter::EventWriter(const ProbeLibrary& lib, const LiveSession& session, bool json,
                         OutputQueue& output, std::chrono::milliseconds readPeriod, int seconds)
    : output_(output),
      json_(json),
      readPeriod_(readPeriod),
      start_(Clock::now()),
      last_(session.devices.size(), restingReading()) {
    writeStart(lines_, json, lib, session, seconds);
    flush();
}

// Measured on the steady clock, so setting the system time neither shifts the stamps nor changes
// when a timed run ends.
double EventWriter::elapsed() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

// Both session.devices[device] and last_[device] must exist, so after a renewal that added devices
// replugged comes first. The session is not const because beforeFirstReport clears the device's
// awaitingReport once a real report arrives.
void EventWriter::reading(LiveSession& session, size_t device, const Reading& now) {
    Clock::time_point readAt = now.at;
    double seconds = std::chrono::duration<double>(readAt - start_).count();
    // lastRead_ is shared by all devices, so a gap is a stretch in which none was read, for
    // example while a session was renewed. With a 10 ms period, 25 ms between readings gives a gap
    // line and exactly 20 ms does not. read_ keeps the first reading from being measured against
    // an unset time.
    if (read_ && readAt - lastRead_ > 2 * readPeriod_) {
        writeGap(lines_, json_, seconds, std::chrono::duration<double>(readAt - lastRead_).count());
    }
    read_ = true;
    lastRead_ = readAt;
    WatchedDevice& watched = session.devices[device];
    // Tested after lastRead_ is updated, so waiting for a first report does not count as a gap.
    // last_ stays at rest meanwhile, and the first real report is compared with that.
    if (beforeFirstReport(watched, now)) {
        return;  // nothing real to compare yet
    }
    // The first reading is compared with a device at rest, so that a
    // joystick's position shows at once.
    for (const Change& change : changesBetween(watched, last_[device], now)) {
        writeChange(lines_, json_, seconds, watched, change);
    }
    // A failed reading replaces the status alone. The values last read well stay, so the next good
    // reading is compared with them and not with whatever the failed call left behind.
    if (now.status == kInputOk) {
        last_[device] = now;
    } else {
        last_[device].status = now.status;
    }
}

void EventWriter::replugged(const LiveSession& session, const std::vector<Replug>& replugs) {
    // Must precede the loop: renewSession appends new devices at the end, and a replug may carry
    // such an index. It removes none, so the readings already held keep their places.
    last_.resize(session.devices.size(), restingReading());
    double seconds = elapsed();
    for (const Replug& replug : replugs) {
        const WatchedDevice& device = session.devices[replug.device];
        writeChange(lines_, json_, seconds, device, replugChange(device, replug.plugged));
        // A device that comes back starts afresh, as at the start.
        last_[replug.device] = restingReading();
    }
}

void EventWriter::attached(const DeviceChanges& changes) {
    for (int k = 0; k < kDeviceKinds; ++k) {
        size_t listed = changes.attachedCount(k);
        // Filling the capacity exactly is not worth a line. The flag is not cleared again, so a
        // kind that drops back and exceeds its capacity once more stays silent.
        if (moreThanKeptSaid_[k] || listed <= kKindCapacity[k]) continue;
        moreThanKeptSaid_[k] = true;
        writeMoreThanKept(lines_, json_, elapsed(), kAllKinds[k], listed);
    }
}

// Pushes even when no line was written: an empty text makes the queue flush the stream if nothing
// is waiting, which reveals an output that has failed during a quiet spell. The push can block
// when the queue is full.
void EventWriter::flush() {
    output_.push(lines_.str());
    lines_.str("");
}

// Call it after endSession, which fills in both arguments.
void EventWriter::end(const Teardown& teardown, const FailedCall& failure) {
    if (json_) {
        JsonWriter writer(lines_, true);
        writer.beginObject();
        // The moment the stream ends: a state held until then lasts to here.
        writer.key("t");
        writer.value(elapsed());
        writer.field("event", "end");
        writeTeardownJson(writer, teardown);
        writeOutcomeJson(writer, failure);
        writer.endObject();
    } else {
        writeTeardownText(teardown, lines_);
        writeResultText(failure, lines_);
    }
    flush();
}

int runEvents(const ProbeLibrary& lib, LiveSession& session, bool json, int seconds,
              std::ostream& out, bool toConsole) {
    // Declared before events, which refers to it, so that it is destroyed after it.
    OutputQueue output(out);
    EventWriter events(lib, session, json, output, kReadPeriod, seconds);
    ReadTiming timing;
    DeviceChanges deviceChanges;
    Clock::time_point next = Clock::now();
    while (!StopOnCtrlC::stopRequested() && !output.failed()) {
        if (seconds > 0 && events.elapsed() >= seconds) {
            break;
        }
        // Tells deviceChanges whether a read failed this round; devices skipped as unreadable do
        // not count.
        bool failing = false;
        for (size_t i = 0; i < session.devices.size(); ++i) {
            const WatchedDevice& device = session.devices[i];
            if (!device.readable()) {
                continue;
            }
            Reading now = readWatched(lib, device);
            events.reading(session, i, now);
            failing = failing || now.status != kInputOk;
        }
        if (deviceChanges.due(session, failing)) {
            // renewSession runs first, as an argument, so replugged already sees the renewed
            // device list through the reference.
            events.replugged(session, renewSession(lib, &session));
        }
        events.attached(deviceChanges);
        // One write per read: a console costs per write, not per line.
        events.flush();
        // Counting from the due time keeps the work of a round from adding up as drift: due at 100
        // ms and done at 104, the next read is at 110. If the round lasts until 135, the next
        // starts at once and the one after is due at 145, with no burst to catch up.
        next = std::max(next + kReadPeriod, Clock::now());
        std::this_thread::sleep_until(next);
    }
    // Ctrl+C in a console leaves the cursor after the "^C" it echoed; a
    // file or a pipe gets no such line.
    if (StopOnCtrlC::stopRequested() && toConsole) {
        output.push("\n");
    }

    Teardown teardown;
    FailedCall failure;
    // Closing comes before the end line, so that a failure while closing is reported in it and
    // counts in the exit code.
    endSession(lib, session, &teardown, &failure);
    events.end(teardown, failure);
    // Waits for the writing thread, so the failed() test below also covers the last lines.
    output.finish();
    return failure.call.empty() && !output.failed() ? kExitWorked : kExitFailed;
}
