// libFuzzer over the recording reader and what the replay takes from it:
// any bytes as a recording file; a recording read must hold only what the
// replay indexes with (a device for each change, controls within the
// device's counts and the bus's arrays, times in order and in bounds), and
// its names must convert for the bus. Built natively (scripts/fuzz.sh), the
// one Windows call stubbed.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen(scratchFile().c_str(), "wb");
    if (file == nullptr) abort();
    fwrite(data, 1, size, file);
    fclose(file);
    rec::Recording recording;
    std::string error;
    if (rec::readRecording(scratchFile(), &recording, &error)) {
        checkPlayable(recording);
    } else {
        // Every refusal names the file and a line.
        check(error.compare(0, scratchFile().size() + 1, scratchFile() + ":") == 0);
    }
    return 0;
}
