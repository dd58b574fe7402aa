/*
 * Runs the analyse command: reads the arguments, analyses the file, writes the report as text or
 * JSON and, if asked, a page as well. Each step needs the one before it, and a failure up to the
 * report ends the run with kExitUsage and nothing but the error written. The error goes to out as
 * JSON when --json was read, otherwise to err as text. Only a page that could not be written gives
 * kExitFailed, and by then the report is already out.
 */
#include "command/analyse_command.h"

#include <fstream>

#include "analysis/analysis.h"
#include "analysis/html_report.h"
#include "analysis/json_report.h"
#include "analysis/text_report.h"
#include "command/arguments.h"
#include "recording/recording.h"
#include "report/exit_codes.h"
#include "report/json_output.h"

const char kAnalyseUsage[] =
    "Usage: voveved-probe analyse FILE [--json] [--device KIND:INDEX] [--html OUT]\n"
    "\n"
    "  analyse FILE      read a recording (--record's file) and report per device\n"
    "                    what is wrong with it: drift, noise, reach, the gate,\n"
    "                    chatter, stuck buttons, POV skips, stalls, read failures\n"
    "                    and unplugs, each naming its threshold, then what was\n"
    "                    measured; with --json one document; --device only one\n"
    "                    device; --html OUT also writes a page with the pictures\n"
    "                    (exit code 0 once read, 1 when OUT cannot be written)\n";

namespace {

// An empty html means that no page is wanted, and filter counts only once its given flag is set.
struct AnalyseOptions {
    std::string file, html;
    bool json = false;
    DeviceFilter filter;
};

// Goes through the arguments once, in any order, and stops at the first bad one. Options read
// before it stay set, which is how runAnalyse can still report the error as JSON.
bool parse(const std::vector<std::string>& args, AnalyseOptions* options, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool valued = arg == "--device" || arg == "--html";
        // Checked before either option is handled, so that the ++i further down never steps past
        // the end of args.
        if (valued && i + 1 == args.size()) {
            *error = arg + " needs a value";
            return false;
        }
        if ((arg == "--device" && options->filter.given) ||
            (arg == "--html" && !options->html.empty()) || (arg == "--json" && options->json)) {
            *error = arg + " given twice";
            return false;
        }
        if (arg == "--json") {
            options->json = true;
        } else if (arg == "--html") {
            // Takes the next argument whatever it looks like, so a value starting with "--" is not
            // read as an option.
            options->html = args[++i];
        } else if (arg == "--device") {
            DeviceChoice choice;
            // A choice such as joystick:0 is split into kind and index. By the time the message is
            // built, i already points at the value, so args[i] quotes that and not the option.
            if (!parseDevice(args[++i], &choice)) {
                *error =
                    "--device needs joystick, keyboard or mouse, a colon and an index, not \"" +
                    args[i] + "\"";
                return false;
            }
            options->filter.given = true;
            // The command line and the recording have separate enums for the kind of device, so it
            // is translated by name and not cast.
            options->filter.kind = choice.kind == kDeviceJoystick   ? rec::RecordedDevice::kJoystick
                                   : choice.kind == kDeviceKeyboard ? rec::RecordedDevice::kKeyboard
                                                                    : rec::RecordedDevice::kMouse;
            options->filter.index = choice.index;
        } else if (arg.compare(0, 2, "--") == 0 || !options->file.empty()) {
            *error = "unknown option \"" + arg + "\" for analyse";
            return false;
        } else {
            options->file = arg;
        }
    }
    if (options->file.empty()) {
        *error = "analyse needs a recording's file";
        return false;
    }
    return true;
}

}  // namespace

int runAnalyse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    AnalyseOptions options;
    std::string error;
    bool read = parse(args, &options, &error);
    Analysis analysis;
    if (read &&
        !analyseFile(options.file, options.filter, !options.html.empty(), &analysis, &error))
        read = false;
    if (!read) {
        if (options.json) {
            writeJsonError(error, kExitUsage, out);
        } else {
            err << "voveved-probe: " << error << "\n";
        }
        return kExitUsage;
    }
    // Whether the chosen device exists is known only after the file was read. Without a filter, a
    // recording that holds no devices is not an error and is reported as it is.
    if (options.filter.given && analysis.devices.empty()) {
        error = std::string("the recording holds no ") + kindName(options.filter.kind) + " " +
                std::to_string(options.filter.index);
        if (options.json) {
            writeJsonError(error, kExitUsage, out);
        } else {
            err << "voveved-probe: " << error << "\n";
        }
        return kExitUsage;
    }
    if (options.json) {
        writeAnalysisJson(analysis, out);
    } else {
        writeAnalysisText(analysis, out);
    }
    // Sends the report on its way before the page is begun, so that a failing page cannot hold it
    // back.
    out.flush();
    if (!options.html.empty()) {
        std::ofstream page(options.html, std::ios::binary);
        writeAnalysisHtml(analysis, page);
        // Closed before the test because the last buffered bytes are written only now, and a full
        // disk may show no earlier. A file that could not be opened fails the same test.
        page.close();
        if (!page) {
            err << "voveved-probe: writing " << options.html << " failed\n";
            return kExitFailed;
        }
    }
    return kExitWorked;
}
