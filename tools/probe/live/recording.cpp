/*
 * Records a session to a file: a line describing the devices, then the JSON event stream. The
 * stream comes from runEvents, or from runWatch feeding an EventWriter when the live view is
 * wanted. Messages for the user go to out, apart from the file.
 */
#include "live/recording.h"

#include <fstream>

#include "live/console_screen.h"
#include "live/events.h"
#include "live/output_queue.h"
#include "live/watch.h"
#include "report/exit_codes.h"
#include "report/json_output.h"
#include "report/json_writer.h"
#include "report/names.h"

namespace {

// Covers the devices known at the start; one found later brings its counts in its own plugged
// event.
void writeDescription(std::ostream& file, const LiveSession& session) {
    JsonWriter json(file, true);
    json.beginObject();
    json.field("event", "recording");
    json.field("recordingVersion", kRecordingVersion);
    writeJsonHeader(json);
    json.key("devices");
    json.beginArray();
    for (const WatchedDevice& device : session.devices) {
        const DeviceReport& info = device.info;
        json.beginObject();
        json.field("kind", kindName(device.kind));
        json.field("index", info.index);
        json.key("name");
        json.bytes(info.name.bytes, info.name.length());
        writeCounts(json, device);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

}  // namespace

int runRecording(const ProbeLibrary& lib, LiveSession& session, const std::string& path,
                 int seconds, bool watch, std::ostream& out, std::string* error) {
    // Binary: lines end in LF alone, as everything the probe writes.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        // No loop will run to close the session, so it is closed here. The results are dropped, as
        // error reports the file.
        Teardown teardown;
        FailedCall failure;
        endSession(lib, session, &teardown, &failure);
        *error = "cannot write the recording to " + path;
        return kExitUsage;
    }
    writeDescription(file, session);
    out << "voveved-probe: recording " << session.devices.size() << " device"
        << (session.devices.size() == 1 ? "" : "s") << " to " << path << " (" << endingText(seconds)
        << ")\n"
        << std::flush;
    int exit;
    if (watch) {
        OutputQueue output(file);
        // Given the watch loop's period, so that gaps are judged by the pace of its readings.
        EventWriter events(lib, session, true, output, kWatchReadPeriod, seconds);
        exit = runWatch(lib, session, seconds, out, &events);
        // The queue's thread must be done with file before it is closed below.
        output.finish();
    } else {
        // toConsole is false to keep the line break after "^C" out of the file.
        exit = runEvents(lib, session, true, seconds, file, false);
        // Ctrl+C in a console leaves the cursor after the "^C" it echoed.
        if (StopOnCtrlC::stopRequested() && ConsoleScreen::attached()) out << "\n";
    }
    // Closing writes what is still buffered, and stream errors persist, so the test after it
    // catches earlier failed writes too.
    file.close();
    // A file that could not be written holds no last line to point to.
    if (!file) {
        *error = "writing " + path + " failed";
        return kExitUsage;
    }
    out << "voveved-probe: recorded to " << path
        << (exit == kExitWorked ? "" : "; a call failed, see the file's last line") << "\n";
    return exit;
}
