/*
 * Runs a live text view of the devices until Ctrl+C or a time limit ends it, then closes them.
 * runWatch sets the library up, lists and opens the devices, and loops: LiveView reads them and
 * composes a Frame, which goes to the stream as one string. Two guard objects bracket this:
 * StopOnCtrlC covers the whole run including the closing, TerminalSession just the frames, so the
 * teardown text is printed on a restored terminal. LiveView also carries mouse totals from frame
 * to frame.
 */
#include "watch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "listing.h"
#include "names.h"
#include "output.h"
#include "probe.h"

namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kResetAttributes[] = "\x1b[0m";
constexpr char kClearScreen[] = "\x1b[2J";
constexpr char kHome[] = "\x1b[H";
constexpr char kClearToLineEnd[] = "\x1b[K";
constexpr char kClearBelow[] = "\x1b[J";

constexpr std::chrono::milliseconds kFramePeriod(33);
// Odd, so that one cell is the exact middle: 33 / 2 = 16, with 16 cells on either side.
constexpr int kBarCells = 33;
const char* const kAxisNames[8] = {"X ", "Y ", "Z ", "Rx", "Ry", "Rz", "S0", "S1"};

// Windows runs the console handler on a thread of its own, so the flag must be atomic. The handler
// sets it and the frame loop polls it.
std::atomic<bool> gStopRequested;

// TRUE marks the event as handled, which keeps the default handler from ending the process. Other
// events, such as closing the console window, go on to the next handler.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        gStopRequested = true;
        return TRUE;
    }
    return FALSE;
}

// Ctrl+C ends the view instead of the process, so that the devices are still
// closed; held until they are.
class StopOnCtrlC {
public:
    StopOnCtrlC() {
        // Cleared before the handler is installed; the other way round, a Ctrl+C between the two
        // calls would be lost.
        gStopRequested = false;
        SetConsoleCtrlHandler(onConsoleControl, TRUE);
    }
    ~StopOnCtrlC() { SetConsoleCtrlHandler(onConsoleControl, FALSE); }
    StopOnCtrlC(const StopOnCtrlC&) = delete;
    StopOnCtrlC& operator=(const StopOnCtrlC&) = delete;
};

// Takes the terminal over for the frames and gives it back however the view
// ends: escape sequences on, cursor hidden; then cursor shown, attributes
// reset and the console mode as it was.
class TerminalSession {
public:
    explicit TerminalSession(std::ostream& out) : out_(out) {
        console_ = GetStdHandle(STD_OUTPUT_HANDLE);
        // GetConsoleMode fails when standard output is a file or a pipe. There is then no mode to
        // change or restore, and the escape sequences are still written to out.
        restoreMode_ = GetConsoleMode(console_, &mode_) != 0;
        if (restoreMode_) {
            SetConsoleMode(console_, mode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
        out_ << kHideCursor << kClearScreen << std::flush;
    }
    ~TerminalSession() {
        // Flushed before the old mode comes back: the console interprets these sequences only
        // while virtual terminal processing is on.
        out_ << kResetAttributes << kShowCursor << std::flush;
        if (restoreMode_) {
            SetConsoleMode(console_, mode_);
        }
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

private:
    std::ostream& out_;
    HANDLE console_;
    DWORD mode_ = 0;
    bool restoreMode_;
};

// The axis value's place on a bar from -32768 to 32767, the centre marked.
std::string axisBar(int32_t value) {
    std::string cells(kBarCells, '-');
    cells[kBarCells / 2] = '|';
    int64_t clamped = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
    // Scales 0..65535 to cells 0..32, rounding down: -32768 gives 0, 0 gives 32768 * 32 / 65535 =
    // 16, which replaces the centre mark, and 32767 gives 32. A value of -1 already falls to cell
    // 15.
    cells[static_cast<size_t>((clamped + 32768) * (kBarCells - 1) / 65535)] = '#';
    return "[" + cells + "]";
}

// A frame drawn over the last one: each line clears what is left of the
// old line, and what was below the frame is cleared too.
class Frame {
public:
    Frame() { text_ << kHome; }
    // Starts a line; the stream continues it until the next one starts.
    std::ostream& line() {
        endLine();
        return text_;
    }
    std::string finish() {
        endLine();
        text_ << kClearBelow;
        return text_.str();
    }

private:
    // The first call just sets the flag, so the frame's first line starts at the home position
    // without an empty line above it.
    void endLine() {
        if (lineOpen_) {
            text_ << kClearToLineEnd << "\n";
        }
        lineOpen_ = true;
    }
    std::ostringstream text_;
    bool lineOpen_ = false;
};

struct MouseTotals {
    int64_t x = 0, y = 0, wheel = 0;
};

// Keeps references to the library and to the caller's kinds, which must outlive it and hold the
// open statuses before the first draw.
class LiveView {
public:
    LiveView(const ProbeLibrary& lib, const KindReport (&kinds)[kDeviceKinds], InputStatus setup)
        : lib_(lib), kinds_(kinds), setup_(setup) {}

    std::string draw(int number, double seconds) {
        Frame frame;
        frame.line() << "voveved probe: live view, Ctrl+C to quit   frame " << number << ", "
                     << static_cast<int>(seconds * 10) / 10.0 << " s";
        frame.line() << "inputSystemSetup() -> " << describeStatus(setup_);
        for (const KindReport& kind : kinds_) {
            for (const DeviceReport& device : kind.devices) {
                drawDevice(frame, kind.kind, device);
            }
        }
        int32_t x = 0, y = 0;
        InputStatus cursor = lib_.getCursorPosition(&x, &y);
        if (cursor == kInputOk) {
            frame.line() << "cursor " << x << ", " << y;
        } else {
            frame.line() << "cursor: getCursorPosition() -> " << describeStatus(cursor);
        }
        return frame.finish();
    }

private:
    void drawDevice(Frame& frame, DeviceKind kind, const DeviceReport& device) {
        std::ostream& text = frame.line();
        text << kindName(kind) << " #" << device.index << " " << quotedName(device.name);
        if (!device.opened()) {
            text << "  openDevice(" << kind << ", " << device.index << ") -> "
                 << describeStatus(device.open);
            return;
        }
        switch (kind) {
            case kDeviceKeyboard:
                drawKeyboard(text, device.index);
                break;
            case kDeviceMouse:
                drawMouse(text, device.index);
                break;
            case kDeviceJoystick:
                drawJoystick(frame, device.index);
                break;
        }
    }

    void drawKeyboard(std::ostream& text, int32_t index) {
        uint8_t keys[kKeyCount];
        InputStatus status = readKeyboard(lib_, index, keys);
        if (status != kInputOk) {
            text << "  " << describeStatus(status);
            return;
        }
        text << "  keys down:";
        for (int i = 0; i < kKeyCount; ++i) {
            if (keys[i] != 0) {
                text << " " << vovevedKeyName(i);
            }
        }
    }

    void drawMouse(std::ostream& text, int32_t index) {
        MouseReading reading = readMouse(lib_, 0, index);
        if (reading.status != kInputOk) {
            text << "  " << describeStatus(reading.status);
            return;
        }
        // Reached just after a good read, so a failed one adds nothing. Motion is per read, hence
        // the sum: 3 then -1 gives 2. The slot is chosen by device index, which must be below
        // kMaxMice.
        MouseTotals& total = mouseTotals_[index];
        total.x += reading.position[0];
        total.y += reading.position[1];
        total.wheel += reading.position[2];
        text << "  motion " << reading.position[0] << ", " << reading.position[1] << "  wheel "
             << reading.position[2] << "  buttons";
        for (uint8_t button : reading.buttons) {
            text << " " << static_cast<int>(button);
        }
        text << "  (since start: " << total.x << ", " << total.y << ", wheel " << total.wheel
             << ")";
    }

    void drawJoystick(Frame& frame, int32_t index) {
        JoystickValues values;
        InputStatus status = readJoystick(lib_, index, &values);
        if (status != kInputOk) {
            frame.line() << "  " << describeStatus(status);
            return;
        }
        for (int i = 0; i < 8; ++i) {
            frame.line() << "  " << kAxisNames[i] << " " << axisBar(values.axes[i]) << " "
                         << values.axes[i];
        }
        // line() hands out the same stream each time, so the POVs must be written before the next
        // line() call ends their line.
        std::ostream& povs = frame.line() << "  POVs";
        for (int32_t pov : values.povs) {
            povs << " " << (pov < 0 ? std::string("centred") : std::to_string(pov) + " deg");
        }
        std::ostream& buttons = frame.line() << "  buttons down:";
        for (int i = 0; i < 32; ++i) {
            if (values.buttons[i] != 0) {
                buttons << " " << i;
            }
        }
    }

    const ProbeLibrary& lib_;
    const KindReport (&kinds_)[kDeviceKinds];
    InputStatus setup_;
    MouseTotals mouseTotals_[kMaxMice];
};

}  // namespace

int runWatch(const ProbeLibrary& lib, int seconds, std::ostream& out) {
    StopOnCtrlC stop;
    InputStatus setup = lib.inputSystemSetup();
    bool worked = setup == kInputOk;
    KindReport kinds[kDeviceKinds];
    for (int k = 0; k < kDeviceKinds; ++k) {
        kinds[k] = listKind(lib, kAllKinds[k]);
        // kInputRefused is how a list ends normally, past the last device; another status counts
        // as a failure.
        worked = worked && kinds[k].end == kInputRefused;
        for (DeviceReport& device : kinds[k].devices) {
            // Opened before worked is consulted, so one failure does not keep the remaining
            // devices from being tried.
            device.open = lib.openDevice(kAllKinds[k], device.index);
            worked = worked && device.opened();
        }
    }
    {
        TerminalSession terminal(out);
        LiveView view(lib, kinds, setup);
        auto start = std::chrono::steady_clock::now();
        auto next = start;
        for (int number = 1; !gStopRequested; ++number) {
            std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            if (seconds > 0 && elapsed.count() >= seconds) {
                break;
            }
            out << view.draw(number, elapsed.count()) << std::flush;
            // A late frame moves the schedule on rather than hurrying the next ones.
            next = std::max(next + kFramePeriod, std::chrono::steady_clock::now());
            // A frame that took 50 ms instead of 33 makes next the present moment, so this returns
            // at once and the following frame is due 33 ms later. Ctrl+C during the sleep is
            // noticed when it ends.
            std::this_thread::sleep_until(next);
        }
    }
    out << "\n";
    Teardown teardown = closeEverything(lib, kinds);
    writeTeardownText(teardown, out);
    return worked && teardown.worked() ? kExitWorked : kExitFailed;
}
