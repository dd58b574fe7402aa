// One JSON document. Strings are escaped byte by byte: printable ASCII
// stays, '"' and '\' get a backslash, and every other byte (control
// characters, DEL, and bytes above 0x7F, whose encoding the library does
// not know) becomes \u00XX, the code point of that byte read as Latin-1.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "names.h"
#include "output.h"

namespace {

// Writes JSON straight to the stream, without building a tree. first_ and afterKey_ decide where
// commas, line breaks and indentation go. Nothing checks the calls: the caller must pair each
// begin with its end and, inside an object, put a key before each value.
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // The key takes the comma and line break. The flag is set last, so that the value which
    // follows stays on the same line.
    void key(const char* name) {
        separate();
        string(name);
        out_ << ": ";
        afterKey_ = true;
    }

    void value(int64_t number) {
        separate();
        out_ << number;
    }
    void value(bool flag) {
        separate();
        out_ << (flag ? "true" : "false");
    }
    // A null pointer becomes the JSON null, which a reader can tell from an empty string.
    void value(const char* text) {
        separate();
        if (text == nullptr) {
            out_ << "null";
        } else {
            string(text);
        }
    }
    void null() {
        separate();
        out_ << "null";
    }
    // Takes the length apart from the data, so the bytes need no terminator and may contain zeros.
    void bytes(const char* data, size_t length) {
        separate();
        string(data, length);
    }

    // Numbers on one line.
    template <typename T, size_t N>
    void numbers(const T (&values)[N], size_t count = N) {
        separate();
        out_ << "[";
        // The cast makes byte-sized elements print as numbers: a uint8_t of 65 gives 65, not the
        // letter A.
        for (size_t i = 0; i < count; ++i) {
            out_ << (i == 0 ? "" : ", ") << static_cast<int64_t>(values[i]);
        }
        out_ << "]";
    }

    void field(const char* name, int64_t number) {
        key(name);
        value(number);
    }
    // Adds two fields to the object that is open, so it must be called between beginObject and
    // endObject.
    void status(InputStatus code) {
        field("status", code);
        key("statusName");
        value(vovevedStatusName(code));
    }

private:
    void open(char bracket) {
        // Must come before the push: the comma and indentation belong to the container around this
        // one.
        separate();
        out_ << bracket;
        first_.push_back(true);
    }
    void close(char bracket) {
        // The entry is popped before the line break, so the bracket is indented like the line that
        // opened the container. An empty container closes on its own line, as [] or {}. Closing
        // the outermost one ends the document with a line break.
        bool empty = first_.back();
        first_.pop_back();
        if (!empty) {
            newline();
        }
        out_ << bracket;
        if (first_.empty()) {
            out_ << "\n";
        }
    }
    // Before a value or key: the comma and line break, unless a key's value.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) {
            return;
        }
        // In an object with the fields a and b, a finds true here and gets only a line break; b
        // finds false and gets the comma first.
        if (!first_.back()) {
            out_ << ",";
        }
        first_.back() = false;
        newline();
    }
    // Two spaces for each open container: a field at depth 2 is indented by four.
    void newline() { out_ << "\n" << std::string(2 * first_.size(), ' '); }

    void string(const char* text) { string(text, strlen(text)); }
    void string(const char* data, size_t length) {
        out_ << '"';
        for (size_t i = 0; i < length; ++i) {
            unsigned char byte = static_cast<unsigned char>(data[i]);
            if (byte == '"' || byte == '\\') {
                out_ << '\\' << static_cast<char>(byte);
            } else if (byte >= 0x20 && byte < 0x7F) {
                out_ << static_cast<char>(byte);
            } else {
                // An escape has six characters and a terminator, so seven of the eight bytes are
                // used.
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\u%04X", byte);
                out_ << escaped;
            }
        }
        out_ << '"';
    }

    std::ostream& out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool afterKey_ = false;
};

// cursorMode changes only the label of the first two numbers; the third is the wheel in both
// modes. A failed read has its status and no values, so stale or default numbers cannot pass for a
// reading.
void writeMouseReading(JsonWriter& json, const char* name, const MouseReading& reading,
                       bool cursorMode) {
    json.key(name);
    json.beginObject();
    json.status(reading.status);
    if (reading.status == kInputOk) {
        json.key(cursorMode ? "cursor" : "motion");
        json.numbers(reading.position, 2);
        json.field("wheel", reading.position[2]);
        json.key("buttons");
        json.numbers(reading.buttons);
    }
    json.endObject();
}

// Adds to the device's open object: two readings for a mouse, one "state" for the other kinds.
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
    } else if (device.state == kInputOk) {
        json.key("down");
        json.beginArray();
        // Lists the names of the keys that are down rather than the whole array; with none down,
        // the list is empty.
        for (int i = 0; i < kKeyCount; ++i) {
            if (device.keys[i] != 0) {
                json.value(vovevedKeyName(i));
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
    json.bytes(device.name.bytes, device.name.length());
    json.key("nameTerminated");
    json.value(device.name.terminated());
    // A keyboard's key count is kept in buttons and written as "keys"; it gets no axes field.
    if (kind == kDeviceKeyboard) {
        json.field("keys", device.buttons);
    } else {
        json.field("axes", device.axes);
        json.field("buttons", device.buttons);
    }
    if (kind == kDeviceJoystick) {
        json.field("povs", device.povs);
    }
    json.key("open");
    json.beginObject();
    json.status(device.open);
    json.endObject();
    // A device that failed to open has no reading fields at all; the status under "open" tells
    // why.
    if (device.opened()) {
        writeReadings(json, kind, device);
    }
    json.endObject();
}

void writeKind(JsonWriter& json, const KindReport& kind) {
    json.key(kindPlural(kind.kind));
    json.beginObject();
    json.key("devices");
    json.beginArray();
    for (const DeviceReport& device : kind.devices) {
        writeDevice(json, kind.kind, device);
    }
    json.endArray();
    // The index at which the listing stopped and the status that stopped it, so a reader can tell
    // a normal end from an error.
    json.key("end");
    json.beginObject();
    json.field("index", kind.endIndex);
    json.status(kind.end);
    json.endObject();
    json.endObject();
}

}  // namespace

void writeJson(const ProbeReport& report, std::ostream& out) {
    JsonWriter json(out);
    json.beginObject();
    json.key("library");
    json.bytes(report.library.data(), report.library.size());
    json.key("setup");
    json.beginObject();
    json.status(report.setup);
    json.endObject();
    for (const KindReport& kind : report.kinds) {
        writeKind(json, kind);
    }
    json.key("cursor");
    json.beginObject();
    json.status(report.cursor);
    if (report.cursor == kInputOk) {
        json.field("x", report.cursorX);
        json.field("y", report.cursorY);
    }
    json.endObject();

    const Teardown& teardown = report.teardown;
    json.key("close");
    json.beginArray();
    // The entries stand in the order of the calls. closeAllDevice is added after the loop, so the
    // array has an entry even when no device was opened.
    for (const CloseCall& call : teardown.closed) {
        json.beginObject();
        json.key("call");
        json.value("closeObject");
        json.field("type", call.type);
        json.field("index", call.index);
        json.status(call.status);
        json.endObject();
    }
    json.beginObject();
    json.key("call");
    json.value("closeAllDevice");
    json.status(teardown.closeAll);
    json.endObject();
    json.endArray();
    // The registered procedure's result when the host had to call it at exit.
    json.key("hostCleanupAtExit");
    // The key is written either way: null means the host made no call, which differs from a call
    // that returned 0.
    if (teardown.hostCleanupCalled) {
        // The cast is needed: an int32_t converts equally well to int64_t and to bool, so the bare
        // call would be ambiguous.
        json.value(static_cast<int64_t>(teardown.hostCleanup));
    } else {
        json.null();
    }
    json.key("worked");
    json.value(report.worked());
    json.endObject();
}
