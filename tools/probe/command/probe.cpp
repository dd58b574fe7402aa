#include "command/probe.h"

#include <windows.h>

#include "command/analyse_command.h"
#include "command/arguments.h"
#include "live/console_screen.h"
#include "live/events.h"
#include "live/recording.h"
#include "library/library.h"
#include "report/json_output.h"
#include "report/listing.h"
#include "report/text_output.h"
#include "live/session.h"
#include "live/watch.h"

namespace {

// A complaint goes to stderr, or with --json to stdout as the error document
// scripts read in place of the listing.
int complain(const ProbeOptions& options, const std::string& message, std::ostream& out,
             std::ostream& err) {
    // This also works after a failed parse, since parseArguments sets json and the events mode
    // before it can fail.
    if (options.json) {
        writeJsonError(message, kExitUsage, out, options.mode == ProbeMode::events);
        out.flush();
    } else {
        err << "voveved-probe: " << message << "\n";
    }
    return kExitUsage;
}

// Output lost (a full device, a closed pipe) is said once, and a run that
// would have ended well ends with 1.
int checkOutput(int exit, std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) return exit;
    err << "voveved-probe: writing the output failed\n";
    return exit == kExitWorked ? kExitFailed : exit;
}

}  // namespace

int runProbe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "analyse") {
        return checkOutput(
            runAnalyse(std::vector<std::string>(args.begin() + 1, args.end()), out, err), out, err);
    }
    ProbeOptions options;
    std::string error;
    if (!parseArguments(args, &options, &error)) {
        return complain(options, error + " (see --help)", out, err);
    }
    if (options.mode == ProbeMode::help) {
        out << kUsage << "\n" << kAnalyseUsage;
        return checkOutput(kExitWorked, out, err);
    }
    if (options.mode == ProbeMode::version) {
        out << "voveved-probe " VOVEVED_VERSION_STRING "\n";
        return checkOutput(kExitWorked, out, err);
    }
    // Before anything is opened: a recording is what a user sends, and one
    // written over by mistake is lost.
    if (options.mode == ProbeMode::record && !options.force &&
        GetFileAttributesA(options.record.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return complain(options, options.record + " exists: --force writes over it", out, err);
    }
    ProbeLibrary lib;
    if (!lib.load(options.dll.empty() ? libraryBesideExecutable() : fullPath(options.dll),
                  &error)) {
        return complain(options, error, out, err);
    }
    if (options.mode == ProbeMode::watch || options.mode == ProbeMode::events ||
        options.mode == ProbeMode::record) {
        StopOnCtrlC stop;
        LiveSession session;
        if (!startSession(lib, options.device, &session, &error)) {
            return complain(options, error, out, err);
        }
        if (options.mode == ProbeMode::record) {
            int exit = runRecording(lib, session, options.record, options.seconds,
                                    options.watchRecording, out, &error);
            return exit == kExitUsage ? complain(options, error, out, err) : exit;
        }
        int exit = options.mode == ProbeMode::watch
                       ? runWatch(lib, session, options.seconds, out)
                       : runEvents(lib, session, options.json, options.seconds, out,
                                   ConsoleScreen::attached());
        if (!out) {
            err << "voveved-probe: writing the output failed; closed every device\n";
            return kExitFailed;
        }
        return exit;
    }
    ProbeReport report = collectReport(lib);
    if (options.json) {
        writeJson(report, out);
    } else {
        writeText(report, out);
    }
    return checkOutput(report.failure.call.empty() ? kExitWorked : kExitFailed, out, err);
}
