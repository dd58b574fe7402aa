// voveved-analyse-hour-bench: an hour of a joystick read 1,000 times a
// second, its five axes moving at every read as a stick and a throttle held
// by a hand do (some 19 M lines, 1.7 GB, as the probe writes them), analysed
// as voveved-probe analyse reads it, in a process of its own so that its
// peak memory is the analysis's. bench/analyse_hour.sh runs its three steps
// and times Python's per-line json.loads of the same file beside it.
//   write FILE     writes the recording
//   analyse FILE   analyses it: the time and the process's peak memory
//   parse FILE     the reader's ways of parsing a line, on its first lines:
//                  the fast path, nlohmann's SAX with a handler that keeps
//                  nothing (the least a SAX reader costs) and its tree
#include <windows.h>

#include <psapi.h>
#include <stdio.h>
#include <string.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "bench_timing.h"
#include "recording/line_fields.h"
#include "recording/recording.h"

namespace {

constexpr double kSeconds = 3600;
constexpr int kReadsPerSecond = 1000;

// The recording, line by line as the probe writes it: each read moves five
// axes (a slow sweep and a hand's tremor of a few units), a button goes down
// and up twice a second and the POV turns every two seconds.
int write(const char* path) {
    double t0 = now();
    FILE* file = fopen(path, "wb");
    if (file == nullptr) {
        printf("cannot write %s\n", path);
        return 1;
    }
    static char buffer[1 << 20];
    setvbuf(file, buffer, _IOFBF, sizeof buffer);
    fputs(
        "{\"event\":\"recording\", \"recordingVersion\":3, \"schemaVersion\":1, "
        "\"version\":\"1.1.0\", \"devices\":[{\"kind\":\"joystick\", \"index\":0, "
        "\"name\":\"Bench Stick\", \"counts\":{\"axes\":6, \"buttons\":8, \"povs\":1}}]}\n"
        "{\"t\":0.000, \"event\":\"start\"}\n",
        file);
    const char* axes[] = {"X", "Y", "Z", "Rx", "Rz"};
    long long lines = 2;
    const long long reads = static_cast<long long>(kSeconds) * kReadsPerSecond;
    for (long long k = 0; k < reads; ++k) {
        // The time as the probe writes it, to the millisecond.
        char t[32];
        snprintf(t, sizeof t, "%lld.%03lld", k / 1000, k % 1000);
        for (int a = 0; a < 5; ++a) {
            long long sweep = (k / (40 + 7 * a)) % 4000;
            int value = static_cast<int>((sweep < 2000 ? sweep : 4000 - sweep) * 16 - 16000) +
                        static_cast<int>((k * 7 + a * 3) % 5) * (k % 2 ? 1 : -1);
            fprintf(file,
                    "{\"t\":%s, \"event\":\"axis\", \"kind\":\"joystick\", \"index\":0, "
                    "\"axis\":\"%s\", \"value\":%d}\n",
                    t, axes[a], value);
        }
        lines += 5;
        if (k % 250 == 0) {
            fprintf(file,
                    "{\"t\":%s, \"event\":\"%s\", \"kind\":\"joystick\", \"index\":0, "
                    "\"button\":%d}\n",
                    t, k % 500 == 0 ? "buttonDown" : "buttonUp", static_cast<int>(k / 500 % 8));
            ++lines;
        }
        if (k % 2000 == 0) {
            fprintf(file,
                    "{\"t\":%s, \"event\":\"pov\", \"kind\":\"joystick\", \"index\":0, "
                    "\"pov\":0, \"value\":%d}\n",
                    t, static_cast<int>(k / 2000 % 9) * 45 - (k / 2000 % 9 == 8 ? 361 : 0));
            ++lines;
        }
    }
    fprintf(file, "{\"t\":%.3f, \"event\":\"end\"}\n", kSeconds);
    ++lines;
    bool ok = ferror(file) == 0;
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        printf("cannot write %s\n", path);
        return 1;
    }
    printf("wrote an hour at 1 kHz to %s: %lld lines, in %.1f s\n", path, lines, now() - t0);
    return 0;
}

int analyse(const char* path) {
    double t0 = now();
    Analysis analysis;
    std::string error;
    if (!analyseFile(path, DeviceFilter(), false, &analysis, &error)) {
        printf("%s\n", error.c_str());
        return 1;
    }
    double seconds = now() - t0;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
        printf("GetProcessMemoryInfo failed\n");
        return 1;
    }
    size_t peak = memory.PeakWorkingSetSize > memory.PeakPagefileUsage ? memory.PeakWorkingSetSize
                                                                       : memory.PeakPagefileUsage;
    printf(
        "analysed %.1f s of recording: %.2f s, peak working set %.1f MB, peak pagefile "
        "use %.1f MB\n",
        analysis.end - analysis.start, seconds, memory.PeakWorkingSetSize / 1e6,
        memory.PeakPagefileUsage / 1e6);
    // For the script.
    printf("analyse-seconds %.3f peak-bytes %zu\n", seconds, peak);
    return 0;
}

// What SAX costs at the least: a handler that keeps nothing.
struct NullSax : nlohmann::json_sax<nlohmann::json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};

int parse(const char* path) {
    constexpr size_t kLines = 2000000;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        printf("cannot read %s\n", path);
        return 1;
    }
    std::vector<std::string> lines;
    char buffer[4096];
    while (lines.size() < kLines && fgets(buffer, sizeof buffer, file)) {
        size_t n = strcspn(buffer, "\r\n");
        lines.emplace_back(buffer, n);
    }
    fclose(file);
    auto rate = [&](const char* what, auto&& parseOne) {
        double t0 = now();
        size_t good = 0;
        for (const std::string& line : lines) good += parseOne(line);
        double seconds = now() - t0;
        printf("  %-42s %6.2f M lines/s (%zu of %zu read)\n", what, lines.size() / seconds / 1e6,
               good, lines.size());
    };
    printf("parsing the first %zu lines:\n", lines.size());
    rec::LineFields fields;
    std::string why;
    rate("the fast path (its fallback: nlohmann's tree)",
         [&](const std::string& line) { return fields.parse(line, &why); });
    NullSax sax;
    rate("nlohmann's SAX, a handler that keeps nothing",
         [&](const std::string& line) { return nlohmann::json::sax_parse(line, &sax); });
    rate("nlohmann's tree", [&](const std::string& line) {
        return !nlohmann::json::parse(line, nullptr, false).is_discarded();
    });
    // The whole file through the reader to a sink that keeps nothing: the
    // reading and checking of the analysis without its measures.
    struct Nothing : rec::RecordingSink {
        void described(const std::vector<rec::RecordedDevice>&, int) override {}
        void started(double) override {}
        void ended(double) override {}
        void change(const rec::RecordedChange&, const std::vector<rec::RecordedDevice>&) override {}
    } nothing;
    double t0 = now();
    std::string error;
    if (!rec::readRecording(path, &nothing, &error)) {
        printf("%s\n", error.c_str());
        return 1;
    }
    printf("  the whole file read and checked, a sink that keeps nothing: %.2f s\n", now() - t0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "write") == 0) return write(argv[2]);
    if (argc == 3 && strcmp(argv[1], "analyse") == 0) return analyse(argv[2]);
    if (argc == 3 && strcmp(argv[1], "parse") == 0) return parse(argv[2]);
    printf("usage: voveved-analyse-hour-bench write|analyse|parse FILE\n");
    return 2;
}
