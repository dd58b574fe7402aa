// libFuzzer over the probe's argument reader: any argument list (the input
// split at NUL bytes; an argument of one byte stands for a word of kWords,
// the byte modulo their count, so that a mutation moves or swaps whole
// options). A refusal says why and
// keeps the form its complaint takes (--json and --events as options, never as another option's
// value); an accepted list holds only known options, each valued one once and with a value, and
// gives the modes what they rely on: the mode its options name, the seconds and the device as
// written and within their bounds, no option that the mode would ignore. Built natively
// (scripts/fuzz.sh).
#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "fuzz_argument_list.h"

namespace {

void check(bool holds) {
    if (!holds) abort();
}

// What the options are made of.
const char* const kWords[] = {"--help",    "-h",         "--version",   "--json",     "--force",
                              "--watch",   "--events",   "--dll",       "--record",   "--seconds",
                              "--device",  "joystick:0", "keyboard:01", "mouse:9999", "1",
                              "999999999", "r.jsonl"};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

bool valued(const std::string& arg) {
    return arg == "--dll" || arg == "--seconds" || arg == "--device" || arg == "--record";
}

bool digits(const std::string& text, size_t most) {
    return !text.empty() && text.size() <= most &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// What the list says, read apart from the reader: the options as options,
// and each valued one's values in order.
struct Said {
    std::set<std::string> options;
    std::map<std::string, std::vector<std::string>> values;
    bool unknown = false, valueMissing = false;
};

Said readSaid(const std::vector<std::string>& args) {
    static const std::set<std::string> kFlags = {"--help",  "-h",      "--version", "--json",
                                                 "--force", "--watch", "--events"};
    Said said;
    for (size_t i = 0; i < args.size(); ++i) {
        said.options.insert(args[i]);
        if (valued(args[i])) {
            if (i + 1 == args.size()) {
                said.valueMissing = true;
            } else {
                said.values[args[i]].push_back(args[++i]);
            }
        } else if (kFlags.count(args[i]) == 0) {
            said.unknown = true;
        }
    }
    return said;
}

void checkDevice(const std::string& text, const DeviceChoice& device) {
    static const char* const kKinds[] = {"joystick", "keyboard", "mouse"};
    check(device.given && device.kind >= kDeviceJoystick && device.kind <= kDeviceMouse);
    std::string kind = kKinds[device.kind];
    check(text.compare(0, kind.size() + 1, kind + ":") == 0);
    std::string index = text.substr(kind.size() + 1);
    check(digits(index, 4) && device.index == atoi(index.c_str()));
    check(device.index >= 0 && device.index <= 9999);
}

void checkAccepted(const Said& said, const ProbeOptions& o) {
    check(!said.unknown && !said.valueMissing);
    for (const auto& option : said.values) check(option.second.size() == 1);
    auto value = [&](const char* option) {
        auto found = said.values.find(option);
        return found == said.values.end() ? std::string() : found->second[0];
    };
    auto has = [&](const char* option) { return said.options.count(option) != 0; };
    if (has("--help") || has("-h")) {
        check(o.mode == ProbeMode::help);
        return;
    }
    if (has("--version")) {
        check(o.mode == ProbeMode::version);
        return;
    }
    bool record = has("--record"), watch = has("--watch"), events = has("--events");
    // A value given is the value used: an empty one would stand for none.
    check(o.record == value("--record") && record == !o.record.empty());
    check(o.dll == value("--dll") && has("--dll") == !o.dll.empty());
    if (has("--seconds")) {
        std::string text = value("--seconds");
        check(digits(text, 9) && o.seconds == atoi(text.c_str()) && o.seconds >= 1);
    } else {
        check(o.seconds == 0);
    }
    if (has("--device")) {
        checkDevice(value("--device"), o.device);
    } else {
        check(!o.device.given);
    }
    check(o.mode == (record   ? ProbeMode::record
                     : watch  ? ProbeMode::watch
                     : events ? ProbeMode::events
                              : ProbeMode::list));
    check(!(watch && events) && !(record && (events || o.json)) && !(o.json && watch));
    check(o.json == has("--json") && o.force == has("--force") && (!o.force || record));
    check(o.watchRecording == (record && watch));
    bool live = o.mode != ProbeMode::list;
    check(live || (!has("--seconds") && !has("--device")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = argumentList(data, size, kWords, kWordCount);
    Said said = readSaid(args);
    ProbeOptions options;
    std::string error;
    if (parseArguments(args, &options, &error)) {
        checkAccepted(said, options);
    } else {
        // The complaint's form: JSON with --json, one line with --events.
        check(!error.empty() && options.json == (said.options.count("--json") != 0));
        check(options.mode ==
              (said.options.count("--events") != 0 ? ProbeMode::events : ProbeMode::list));
    }
    return 0;
}
