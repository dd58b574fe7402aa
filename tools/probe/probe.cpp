/*
 * Carries one run of the probe from its arguments to an exit code. Arguments are parsed before the
 * library is loaded, so help and usage errors need no library. Watch mode then takes over the run;
 * otherwise one report is collected and written as JSON or text, and its outcome decides the code.
 */
#include "probe.h"

#include "arguments.h"
#include "library.h"
#include "listing.h"
#include "output.h"
#include "watch.h"

int runProbe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ProbeOptions options;
    std::string error;
    if (!parseArguments(args, &options, &error)) {
        err << "voveved-probe: " << error << " (see --help)\n";
        return kExitUsage;
    }
    if (options.mode == ProbeMode::help) {
        out << kUsage;
        return kExitWorked;
    }
    ProbeLibrary lib;
    if (!lib.load(options.dll.empty() ? libraryBesideExecutable() : options.dll, &error)) {
        err << "voveved-probe: " << error << "\n";
        return kExitUsage;
    }
    if (options.mode == ProbeMode::watch) {
        return runWatch(lib, options.seconds, out);
    }
    ProbeReport report = collectReport(lib);
    if (options.mode == ProbeMode::json) {
        writeJson(report, out);
    } else {
        writeText(report, out);
    }
    out.flush();
    return report.worked() ? kExitWorked : kExitFailed;
}
