// libFuzzer over voveved-virtual-devices' argument reader: any argument list
// (the input split at NUL bytes; an argument of one byte stands for a word
// of kWords, the byte modulo their count, so that a mutation moves or swaps
// whole commands, options and values). A refusal says why, and one for a
// missing value names the option that stands last; an accepted list gives
// the command its first word names, holds only what that command takes,
// and gives each value as written and within its bounds: a joystick that
// can be plugged, ids, seconds, keys, buttons and motion in range, and
// set's changes in the order given. Built natively (scripts/fuzz.sh).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "devices_arguments.h"
#include "fuzz_argument_list.h"
#include "voveved.h"

namespace {

using vjoy::DevicesAction;
using vjoy::DevicesCommand;
using Kind = vjoy::SetChange::Kind;

// Aborts rather than using assert, so the checks also hold in a build with NDEBUG, and libFuzzer
// reports the abort as a crash on the input that caused it.
void check(bool holds) {
    if (!holds) abort();
}

// The order and the count are part of what a corpus input means: with 73 words, byte 74 picks
// index 1, "set", and a word added or moved changes what existing one-byte arguments stand for. A
// zero byte splits arguments, so "plug" at index 0 is reached by 73, 146 or 219.
const char* const kWords[] = {
    "plug", "set", "pattern", "unplug", "count", "key", "mouse", "replay", "compare", "install",
    "hold", "end", "--help", "-h", "--name", "--axes", "--buttons", "--hats", "--range", "--report",
    "--interval", "--axis", "--hat", "--button", "--rest", "--speed", "--fast", "--after", "all",
    "none", "X", "rz", "Slider1", "X,Y", "0", "1", "3", "15", "16", "-1", "45", "1023", "65535",
    "-32768", "on-change", "steady", "down", "up", "press", "click", "move", "wheel", "up-left",
    "centred", "Escape", "LShift", "0.25", "3600", "r.jsonl", "--timing",
    // One past a bound of each range the reader takes.
    "32767", "32768", "-32769", "100000", "100001", "104", "105", "864000", "864001", "1000",
    "1001", "3601", "1000.5"};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Read wider than int, so a value the reader had cut down to int shows as a difference: 4294967296
// is not equal to 0 here. Text without a leading number gives 0.
long long whole(const std::string& text) {
    return strtoll(text.c_str(), nullptr, 10);
}

bool same(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// An id as the reader takes it: 0 to 15, as written.
void checkId(const std::string& text, int id) {
    check(id >= 0 && id <= 15 && id == whole(text));
}

// Each option of plug with the values it was last given.
std::map<std::string, std::vector<std::string>> lastValues(const std::vector<std::string>& args,
                                                           size_t from) {
    // Assignment replaces what an earlier use of the option left: "--hats 1 --hats 3" ends with
    // "3" alone. Each pass steps over the option and its values, so in "--name --axes" the second
    // word is a name and not an option.
    std::map<std::string, std::vector<std::string>> values;
    for (size_t i = from; i < args.size();) {
        size_t n = args[i] == "--range" ? 2 : 1;
        // The last value's index has to lie inside the list before the iterators below are formed
        // from it.
        check(i + n < args.size());
        values[args[i]] = std::vector<std::string>(args.begin() + i + 1, args.begin() + i + 1 + n);
        i += 1 + n;
    }
    return values;
}

void checkPlug(const std::vector<std::string>& args, const DevicesCommand& c) {
    auto values = lastValues(args, 1);
    static const char* const kOptions[] = {"--name",  "--axes",   "--buttons", "--hats",
                                           "--range", "--report", "--interval"};
    // The map holds each option once, so the two counts agree only if every key is a known option:
    // an unknown one with a value makes the map one larger than known.
    size_t known = 0;
    for (const char* o : kOptions) known += values.count(o);
    check(known == values.size());
    check(vjoy::layoutFault(c.layout).empty());
    // A layout left as constructed gives the expected button and hat counts where the option is
    // absent.
    vjoy::JoystickLayout defaults;
    auto given = [&](const char* option) { return values.count(option) != 0; };
    // The subscripts on values are reached only when the option was given, since operator[] would
    // otherwise insert an empty entry with no element 0 to read.
    check(c.name == (given("--name") ? values["--name"][0] : ""));
    check(c.name.size() < 64);
    check(c.layout.buttons ==
          (given("--buttons") ? whole(values["--buttons"][0]) : defaults.buttons));
    check(c.layout.hats == (given("--hats") ? whole(values["--hats"][0]) : defaults.hats));
    if (given("--range")) {
        check(c.layout.logicalMin == whole(values["--range"][0]));
        check(c.layout.logicalMax == whole(values["--range"][1]));
    }
    if (given("--axes") && same(values["--axes"][0], "none")) check(c.layout.axes == 0);
    bool onChange = given("--report") && values["--report"][0] == "on-change";
    if (given("--interval")) {
        check(!onChange && c.reportIntervalMs == whole(values["--interval"][0]));
        check(c.reportIntervalMs >= 1 && c.reportIntervalMs <= 1000);
    } else {
        // Without an interval the field still tells two cases apart: 0 for reports on change, -1
        // when no interval was chosen, with "steady" or with no --report at all.
        check(c.reportIntervalMs == (onChange ? 0 : -1));
    }
}

// Walks the changes and the words side by side: i stands at the option of the current change, and
// each case moves it past that option and its values.
void checkSet(const std::vector<std::string>& args, const DevicesCommand& c) {
    checkId(args[1], c.id);
    size_t i = 2;
    for (const vjoy::SetChange& change : c.changes) {
        check(i < args.size());
        const std::string& option = args[i];
        switch (change.kind) {
            case Kind::rest:
                check(option == "--rest");
                i += 1;
                break;
            case Kind::axis:
                // The index is held to its range first, because the next check reads kAxisNames
                // with it.
                check(option == "--axis" && change.axis >= 0 && change.axis < vjoy::kAxisCount);
                check(change.control == args[i + 1] &&
                      same(args[i + 1], vjoy::kAxisNames[change.axis]));
                check(change.value == args[i + 2]);
                i += 3;
                break;
            case Kind::hat:
                check(option == "--hat" && change.control == args[i + 1]);
                check(change.direction >= -1 && change.direction <= 7);
                i += 3;
                break;
            case Kind::button:
                check(option == "--button" && change.control == args[i + 1]);
                check(args[i + 2] == (change.down ? "down" : "up"));
                i += 3;
                break;
            case Kind::buttons:
                check(option == "--buttons" && change.value == args[i + 1]);
                i += 2;
                break;
        }
    }
    // No word may be left without a change. For "set 3 --rest --hat 1 up-left" i goes from 2 to 3
    // to 6, the size of the list.
    check(i == args.size());
}

void checkKey(const std::vector<std::string>& args, const DevicesCommand& c) {
    check(c.how == args[1] && (c.how == "down" || c.how == "up" || c.how == "press"));
    // One key for each word after the command and the down, up or press, which also keeps args[k +
    // 2] inside the list.
    check(c.keys.size() + 2 == args.size());
    for (size_t k = 0; k < c.keys.size(); ++k) {
        int position = c.keys[k];
        // Must come before the name lookup, which gives null for a position out of range, and
        // strcasecmp cannot take null.
        check(position >= 0 && position < kKeyCount);
        const std::string& text = args[k + 2];
        // Text made of digits alone is a position, never a key's name: "1" has to give position 1.
        bool number = text.find_first_not_of("0123456789") == std::string::npos;
        check(number ? text.size() <= 3 && whole(text) == position
                     : same(text, vovevedKeyName(position)));
    }
}

void checkMouse(const std::vector<std::string>& args, const DevicesCommand& c) {
    check(c.how == args[1]);
    if (c.how == "move") {
        check(args.size() == 4 && c.dx == whole(args[2]) && c.dy == whole(args[3]));
        check(abs(c.dx) <= 100000 && abs(c.dy) <= 100000);
    } else if (c.how == "wheel") {
        check(args.size() == 3 && c.wheel == whole(args[2]));
        check(c.wheel >= -32768 && c.wheel <= 32767);
    } else {
        check(c.how == "down" || c.how == "up" || c.how == "click");
        check(args.size() == 3 && c.button == whole(args[2]) && c.button >= 0 && c.button <= 3);
    }
}

void checkReplay(const std::vector<std::string>& args, const DevicesCommand& c) {
    check(c.files == std::vector<std::string>{args[1]});
    bool fast = false;
    // Empty stands for an option that was not given; a repeated option leaves its last value here.
    std::string speed, after, timing;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--fast") {
            fast = true;
        } else {
            check((args[i] == "--speed" || args[i] == "--after" || args[i] == "--timing") &&
                  i + 1 < args.size());
            (args[i] == "--speed" ? speed : args[i] == "--after" ? after : timing) = args[i + 1];
            // Steps over the value, so that it is not read as an option on the next pass.
            ++i;
        }
    }
    check(c.timing == timing);
    check(!(fast && !speed.empty()));
    if (fast) {
        // Speed 0 is how the command carries --fast; with neither option the speed is 1.
        check(c.speed == 0);
    } else if (!speed.empty()) {
        // Exact equality is intended, as the number must be the one strtod makes of the same text.
        // A NaN fails, since no comparison with it holds.
        check(c.speed == strtod(speed.c_str(), nullptr) && c.speed >= 0.01 && c.speed <= 1000);
    } else {
        check(c.speed == 1);
    }
    check(c.after == (after.empty() ? 0 : strtod(after.c_str(), nullptr)));
    check(c.after >= 0 && c.after <= 3600);
}

void checkAccepted(const std::vector<std::string>& args, const DevicesCommand& c) {
    check(!args.empty());
    const std::string& name = args[0];
    // Returns before any count of arguments, so words after a help option are accepted.
    if (name == "--help" || name == "-h") {
        check(c.action == DevicesAction::help);
        return;
    }
    static const std::map<std::string, DevicesAction> kActions = {
        {"install", DevicesAction::install}, {"hold", DevicesAction::hold},
        {"end", DevicesAction::end},         {"count", DevicesAction::count},
        {"plug", DevicesAction::plug},       {"set", DevicesAction::set},
        {"pattern", DevicesAction::pattern}, {"unplug", DevicesAction::unplug},
        {"key", DevicesAction::key},         {"mouse", DevicesAction::mouse},
        {"replay", DevicesAction::replay},   {"compare", DevicesAction::compare}};
    auto found = kActions.find(name);
    // Settles that the action matches the first word, so the switch below can choose its checks by
    // the action.
    check(found != kActions.end() && c.action == found->second);
    switch (c.action) {
        case DevicesAction::help:
        case DevicesAction::install:
        case DevicesAction::hold:
        case DevicesAction::end:
        case DevicesAction::count:
            check(args.size() == 1);
            break;
        case DevicesAction::plug:
            checkPlug(args, c);
            break;
        case DevicesAction::set:
            checkSet(args, c);
            break;
        case DevicesAction::pattern:
            check(args.size() == 3 && c.seconds == whole(args[2]));
            // The upper bound is ten days: 10 times 86400 seconds.
            check(c.seconds >= 1 && c.seconds <= 864000);
            checkId(args[1], c.id);
            break;
        case DevicesAction::unplug:
            check(args.size() == 2);
            if (args[1] == "all") {
                // -1 lies outside the ids 0 to 15, so "all" cannot be confused with one joystick.
                check(c.id == -1);
            } else {
                checkId(args[1], c.id);
            }
            break;
        case DevicesAction::key:
            checkKey(args, c);
            break;
        case DevicesAction::mouse:
            checkMouse(args, c);
            break;
        case DevicesAction::replay:
            checkReplay(args, c);
            break;
        case DevicesAction::compare:
            check(args.size() == 3 &&
                  c.files == std::vector<std::string>(args.begin() + 1, args.end()));
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = argumentList(data, size, kWords, kWordCount);
    // Both are fresh for each input, so nothing from an earlier run can reach these checks.
    DevicesCommand command;
    std::string error;
    if (vjoy::readDevicesCommand(args, &command, &error)) {
        checkAccepted(args, command);
    } else {
        check(!error.empty());
        // A missing value is the list's end: the option named stands last.
        const std::string missing = " needs a value";
        // The length test comes first, as the subtraction would wrap round on a shorter error.
        // "--name needs a value" leaves "--name", which must be the last argument; other
        // complaints need only be non-empty.
        if (error.size() > missing.size() &&
            error.compare(error.size() - missing.size(), missing.size(), missing) == 0) {
            check(!args.empty() && args.back() == error.substr(0, error.size() - missing.size()));
        }
    }
    return 0;
}
