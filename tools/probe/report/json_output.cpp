// The listing as one JSON document; docs/probe.schema.json describes it.
#include "report/json_output.h"

#include "report/failures.h"
#include "report/json_writer.h"
#include "report/names.h"

namespace {

// writeJsonHeader puts this into full reports and error answers alike, so a script can check it
// before reading further.
constexpr int kJsonSchemaVersion = 1;

// Both mouse modes fill the same three numbers, so cursorMode decides whether the first two are
// labelled "position" or "motion". The third is the wheel in either case.
void writeMouseReading(JsonWriter& json, const char* name, const MouseReading& reading,
                       bool cursorMode) {
    json.key(name);
    json.beginObject();
    json.status(reading.status);
    // A failed reading shows its status alone, so its numbers are not mistaken for data.
    if (reading.status == kInputOk) {
        json.point(cursorMode ? "position" : "motion", reading.position[0], reading.position[1]);
        json.field("wheel", reading.position[2]);
        json.key("buttons");
        json.numbers(reading.buttons);
    }
    json.endObject();
}

// Adds keys to the device object the caller has open. A mouse gets two objects, one for each mode;
// the other kinds get a single "state".
void writeReadings(JsonWriter& json, DeviceKind kind, const DeviceReport& device) {
    if (kind == kDeviceMouse) {
        writeMouseReading(json, "relative", device.relative, false);
        writeMouseReading(json, "cursorMode", device.cursorMode, true);
        return;
    }
    json.key("state");
    json.beginObject();
    json.status(device.state);
    if (device.state == kInputOk && kind == kDeviceJoystick) {
        json.key("axes");
        json.numbers(device.joystick.axes);
        json.key("buttons");
        json.numbers(device.joystick.buttons);
        json.key("povs");
        json.numbers(device.joystick.povs);
        json.key("extended");
        json.numbers(device.joystick.extended);
        json.key("reported");
        json.value(device.reported);
    } else if (device.state == kInputOk) {
        json.key("down");
        json.beginArray();
        // Only keys that are down are listed: if keys[26] alone is nonzero, the array has one
        // entry, with position 26. With no key down the array is empty but still present.
        for (int i = 0; i < kKeyCount; ++i) {
            if (device.keys[i] != 0) {
                writeKey(json, i);
            }
        }
        json.endArray();
    }
    json.endObject();
}

void writeDevice(JsonWriter& json, DeviceKind kind, const DeviceReport& device) {
    json.beginObject();
    json.field("index", device.index);
    json.key("name");
    // The length is passed along because a name may fill its whole buffer without a terminator;
    // "nameTerminated" tells a script which case it has.
    json.bytes(device.name.bytes, device.name.length());
    json.key("nameTerminated");
    json.value(device.name.terminated());
    json.key("counts");
    json.beginObject();
    // queryInfo stores a keyboard's key count in buttons, so it is renamed to "keys" here.
    if (kind == kDeviceKeyboard) {
        json.field("keys", device.buttons);
    } else {
        json.field("axes", device.axes);
        json.field("buttons", device.buttons);
    }
    if (kind == kDeviceJoystick) {
        json.field("povs", device.povs);
    }
    json.endObject();
    json.result("open", device.open);
    // Without a successful open there are no readings, and the keys for them are left out instead
    // of being written as null.
    if (device.opened()) {
        writeReadings(json, kind, device);
    }
    json.endObject();
}

void writeCloseObject(JsonWriter& json, const CloseCall& call) {
    json.beginObject();
    json.field("call", "closeObject");
    json.field("type", call.type);
    json.field("kind", kindName(call.type));
    json.field("index", call.index);
    json.status(call.status);
    json.endObject();
}

// Writes one kind as a member of the report object, under its plural name. "end" records the query
// that stopped the listing; its failing status is normal there, and noteKindFailure decides
// whether it counts.
void writeKind(JsonWriter& json, const KindReport& kind) {
    json.key(kindPlural(kind.kind));
    json.beginObject();
    json.key("devices");
    json.beginArray();
    for (const DeviceReport& device : kind.devices) {
        writeDevice(json, kind.kind, device);
    }
    json.endArray();
    json.key("end");
    json.beginObject();
    json.field("call", infoCallName(kind.kind));
    json.field("index", kind.endIndex);
    json.status(kind.end);
    json.endObject();
    json.endObject();
}

}  // namespace

void writeJsonHeader(JsonWriter& json) {
    json.field("schemaVersion", kJsonSchemaVersion);
    json.field("version", VOVEVED_VERSION_STRING);
}

void writeKey(JsonWriter& json, int position) {
    json.beginObject();
    json.field("position", position);
    json.field("name", vovevedKeyName(position));
    json.endObject();
}

// The "close" array follows the order in which closeEverything made the calls: the single devices,
// closeAllDevice, then the last closeObject.
void writeTeardownJson(JsonWriter& json, const Teardown& teardown) {
    json.key("close");
    json.beginArray();
    for (const CloseCall& call : teardown.closed) {
        writeCloseObject(json, call);
    }
    // This entry has no type, kind or index, since the call takes no arguments; readers of the
    // array must allow for that.
    json.beginObject();
    json.field("call", "closeAllDevice");
    json.status(teardown.closeAll);
    json.endObject();
    // The final call was stored as a bare status, so a CloseCall is built around it to give it the
    // same form as the other entries.
    writeCloseObject(json, {kDeviceJoystick, 0, teardown.release});
    json.endArray();
    // The registered procedure's result when the host had to call it at exit.
    if (teardown.hostCleanupCalled) {
        json.result("hostCleanupAtExit", teardown.hostCleanup);
    } else {
        // The key is written either way, so null means the call was not made, while an object
        // holds its result.
        json.key("hostCleanupAtExit");
        json.null();
    }
}

// Both keys come from the one FailedCall: empty call text gives true and null, anything else gives
// false and an object.
void writeOutcomeJson(JsonWriter& json, const FailedCall& failure) {
    json.key("worked");
    json.value(failure.call.empty());
    json.key("firstFailure");
    if (!failure.call.empty()) {
        json.beginObject();
        json.field("call", failure.call.c_str());
        json.status(failure.status);
        json.endObject();
    } else {
        json.null();
    }
}

// Streams the report in the order the calls were made, with the outcome last. The caller has to
// finish collecting first, since nothing written can be taken back.
void writeJson(const ProbeReport& report, std::ostream& out) {
    JsonWriter json(out);
    json.beginObject();
    writeJsonHeader(json);
    json.key("library");
    json.bytes(report.library.data(), report.library.size());
    json.result("setup", report.setup);
    for (const KindReport& kind : report.kinds) {
        writeKind(json, kind);
    }
    json.key("cursor");
    json.beginObject();
    json.status(report.cursor);
    // The coordinates are written only after a successful call; otherwise the object holds just
    // the status.
    if (report.cursor == kInputOk) {
        json.point("position", report.cursorX, report.cursorY);
    }
    json.endObject();
    writeTeardownJson(json, report.teardown);
    writeOutcomeJson(json, report.failure);
    json.endObject();
}

// Uses a writer of its own and so produces a whole document. It must not be called while another
// document on the same stream is still open.
void writeJsonError(const std::string& message, int exitCode, std::ostream& out, bool compact) {
    JsonWriter json(out, compact);
    json.beginObject();
    writeJsonHeader(json);
    json.key("error");
    json.beginObject();
    json.key("message");
    json.bytes(message.data(), message.size());
    json.field("exitCode", exitCode);
    json.endObject();
    json.endObject();
}
