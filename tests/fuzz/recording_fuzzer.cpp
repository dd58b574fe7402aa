// libFuzzer over the recording reader and what the replay takes from it:
// any bytes as a recording file; a recording read must hold only what the
// replay indexes with (a device for each change, controls within the
// device's counts and the bus's arrays, times in order and in bounds), and
// its names must convert for the bus; the streaming reader must hear the
// same lines and say the same. Built natively (scripts/fuzz.sh, and for the
// corpus's test, tests/fuzz/CMakeLists.txt), the one Windows call stubbed.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <windows.h>

#include <string>

#include "recorded_name.h"
#include "recording/recording.h"
#include "voveved.h"

// Characters beyond U+00FF in a code page that has none of them: '?' each.
int WideCharToMultiByte(unsigned, unsigned long, const wchar_t*, int units, char* bytes, int size,
                        const char*, int*) {
    if (units > size) abort();
    for (int i = 0; i < units; ++i) bytes[i] = '?';
    return units;
}

namespace {

const std::string& scratchFile() {
    static const std::string path = [] {
        char name[] = "/tmp/recording-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

void check(bool holds) {
    if (!holds) abort();
}

void checkPlayable(const rec::Recording& r) {
    double last = 0;
    for (const rec::RecordedDevice& d : r.devices) {
        check(d.index >= 0 && d.index <= 7);
        check(d.axes >= 0 && d.axes <= rec::kAxisCount);
        check(d.buttons >= 0 && d.buttons <= rec::kMaxButtons);
        check(d.povs >= 0 && d.povs <= rec::kMaxPovs);
        check(d.buttonsUsed <= rec::kMaxButtons && d.axesUsed < (1u << rec::kAxisCount));
        check(vjoy::codePageName(d.name).size() <= d.name.size());
    }
    for (const rec::RecordedChange& c : r.changes) {
        check(c.t >= last && c.t <= rec::kMaxSeconds);
        last = c.t;
        if (c.what == rec::RecordedChange::kGap) {
            check(c.device == rec::kNoDevice && c.seconds > 0 && c.seconds <= c.t);
            continue;
        }
        check(c.device < r.devices.size());
        const rec::RecordedDevice& d = r.devices[c.device];
        switch (c.what) {
            case rec::RecordedChange::kAxis:
                check(c.control >= 0 && c.control < rec::kAxisCount);
                check(c.value >= -32768 && c.value <= 32767);
                break;
            case rec::RecordedChange::kPov:
                check(c.control >= 0 && c.control < d.povs && c.value >= -1 && c.value < 360);
                break;
            case rec::RecordedChange::kButtonDown:
            case rec::RecordedChange::kButtonUp:
                check(c.control >= 0 &&
                      c.control <
                          (d.kind == rec::RecordedDevice::kMouse ? rec::kMouseButtons : d.buttons));
                break;
            case rec::RecordedChange::kKeyDown:
            case rec::RecordedChange::kKeyUp:
                check(c.control >= 0 && c.control < kKeyCount);
                break;
            default:
                break;
        }
    }
}

// What the streaming reader hands on, counted, and checked as it comes.
class Counted : public rec::RecordingSink {
public:
    size_t changes = 0, starts = 0, ends = 0;
    double start = rec::kNoTime, end = rec::kNoTime;
    void described(const std::vector<rec::RecordedDevice>&, int version) override {
        check(changes == 0 && starts == 0 && version >= 1 && version <= rec::kRecordingVersion);
    }
    void started(double t) override {
        check(++starts == 1 && changes == 0);
        start = t;
    }
    void ended(double t) override {
        check(++ends == 1 && starts == 1);
        end = t;
    }
    void change(const rec::RecordedChange& c,
                const std::vector<rec::RecordedDevice>& devices) override {
        check(starts == 1 && ends == 0);
        check(c.device == rec::kNoDevice || c.device < devices.size());
        ++changes;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen(scratchFile().c_str(), "wb");
    if (file == nullptr) abort();
    fwrite(data, 1, size, file);
    fclose(file);
    rec::Recording recording;
    std::string error;
    bool read = rec::readRecording(scratchFile(), &recording, &error);
    Counted counted;
    std::string streamed;
    check(rec::readRecording(scratchFile(), &counted, &streamed) == read && streamed == error);
    if (read) {
        checkPlayable(recording);
        check(counted.changes == recording.changes.size() && counted.ends == 1);
        check(counted.start == recording.start && counted.end == recording.end);
        check(recording.end == rec::kNoTime ||
              (recording.end >= 0 && recording.end <= rec::kMaxSeconds &&
               (recording.changes.empty() || recording.end >= recording.changes.back().t)));
    } else {
        // Every refusal names the file and a line.
        check(error.compare(0, scratchFile().size() + 1, scratchFile() + ":") == 0);
    }
    return 0;
}
