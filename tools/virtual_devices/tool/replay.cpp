#define DIRECTINPUT_VERSION 0x0700
#include "replay.h"

#include <windows.h>
// Must follow windows.h.
#include <dinput.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "held_input.h"
#include "injected_input.h"
#include "joystick_layout.h"
#include "listed_joysticks.h"
#include "recorded_name.h"
#include "replay_progress.h"
#include "replay_schedule.h"
#include "virtual_joystick.h"
#include "voveved.h"

namespace vjoy {

namespace {

// Set by Ctrl+C: every wait of the replay waits on it, so that it ends at
// once wherever it stands.
HANDLE gStopEvent = nullptr;
std::atomic<bool> gStop{false};

BOOL WINAPI onCtrlC(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    gStop = true;
    SetEvent(gStopEvent);
    return TRUE;
}

// Waits up to seconds (any length), or until Ctrl+C; false when stopped.
bool waitFor(double seconds) {
    while (!gStop && seconds > 0) {
        double step = seconds < 1 ? seconds : 1;
        WaitForSingleObject(gStopEvent, static_cast<DWORD>(step * 1000));
        seconds -= step;
    }
    return !gStop;
}

// What the replay has plugged and pressed, undone on every way out.
class Played {
public:
    // Should the replay end without this (killed, crashed), the bus unplugs
    // its joysticks and the session's holder lets go of its keys and buttons.
    explicit Played(Bus& bus) : bus_(bus) { held_.open(); }
    ~Played() {
        for (int id : plugged_) bus_.unplug(id);
        for (int key : keys_) {
            sendKey(key, false);
            held_.released(HeldKind::kKey, key);
        }
        for (int button : buttons_) {
            sendMouseButton(button, false);
            held_.released(HeldKind::kMouseButton, button);
        }
    }
    void plugged(int id) { plugged_.push_back(id); }
    void unplugged(int id) { plugged_.erase(std::find(plugged_.begin(), plugged_.end(), id)); }
    // Before the input goes out, so that the holder knows of it.
    void key(int position, bool down) { held(HeldKind::kKey, position, down, keys_); }
    void button(int b, bool down) { held(HeldKind::kMouseButton, b, down, buttons_); }

private:
    void held(HeldKind kind, int code, bool down, std::set<int>& set) {
        if (down) {
            set.insert(code);
            held_.pressed(kind, code, false);
        } else {
            set.erase(code);
            held_.released(kind, code);
        }
    }

    Bus& bus_;
    HeldInput held_;
    std::vector<int> plugged_;
    std::set<int> keys_, buttons_;
};

// Sends keys and mouse input on a thread of its own: SendInput waits for
// every low-level hook of the session (DirectInput's among them) to take the
// input, which must not hold up the joysticks' changes.
class InputSender {
public:
    InputSender() : thread_([this] { run(); }) {}
    // Sends what is queued, or after Ctrl+C drops it and ends the motion
    // being sent.
    ~InputSender() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
            if (gStop) queue_.clear();
        }
        wake_.notify_one();
        thread_.join();
    }
    void send(const RecordedChange& change) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(change);
        }
        wake_.notify_one();
    }
    bool failed() const { return failed_; }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
            if (queue_.empty()) return;
            RecordedChange c = queue_.front();
            queue_.pop_front();
            lock.unlock();
            bool ok = true;
            switch (c.what) {
                case RecordedChange::kButtonDown:
                case RecordedChange::kButtonUp:
                    ok = sendMouseButton(c.control, c.what == RecordedChange::kButtonDown);
                    break;
                case RecordedChange::kKeyDown:
                case RecordedChange::kKeyUp:
                    ok = sendKey(c.control, c.what == RecordedChange::kKeyDown);
                    break;
                case RecordedChange::kMotion:
                    ok = sendMotion(c.value, c.dy, &gStop) || gStop;
                    break;
                case RecordedChange::kWheel:
                    ok = sendWheel(c.value);
                    break;
                default:
                    break;
            }
            if (!ok) failed_ = true;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<RecordedChange> queue_;
    bool done_ = false;
    volatile bool failed_ = false;
    std::thread thread_;
};

struct Stick {
    int id = -1;  // -1: not plugged
    Controller controller;
    JoystickLayout layout;
    JoystickInput input;
    bool changed = false;
};

Controller controllerFor(const RecordedDevice& d) {
    Controller controller;
    controller.product = codePageName(d.name);
    // The library counts axes, not which: the first ones, and any a change
    // names.
    controller.layout.axes = d.axesUsed;
    for (int a = 0; a < d.axes; ++a) controller.layout.axes |= 1u << a;
    controller.layout.buttons = d.buttons > d.buttonsUsed ? d.buttons : d.buttonsUsed;
    controller.layout.hats = d.povs;
    if (!layoutFault(controller.layout).empty())
        controller.layout.buttons = 1;  // nothing to show but the name
    controller.initial = JoystickInput();
    // However the replay ends, killed included, the bus unplugs what it played.
    controller.untilClosed = true;
    return controller;
}

// Plugs the joystick afresh, at rest, as a device plugged in is.
bool plug(Bus& bus, const RecordedDevice& d, Stick& stick, Played& played) {
    stick.input = stick.controller.initial;
    stick.changed = false;
    stick.id = bus.plug(stick.controller);
    if (stick.id < 0) {
        fprintf(stderr, "\nvoveved-virtual-devices: the bus refused joystick #%d \"%s\"\n", d.index,
                d.name.c_str());
        return false;
    }
    played.plugged(stick.id);
    return true;
}

// Plays one change; false when the bus refused a plug or unplug.
bool apply(const RecordedChange& c, const Recording& recording, Bus& bus,
           std::vector<Stick>& sticks, Played& played, InputSender& input) {
    // What the recorder met, not what a device did: nothing to play.
    if (c.what == RecordedChange::kReadFailed || c.what == RecordedChange::kReadOk ||
        c.what == RecordedChange::kGap)
        return true;
    Stick& stick = sticks[c.device];
    const RecordedDevice& device = recording.devices[c.device];
    switch (c.what) {
        case RecordedChange::kPlugged:
            return device.kind != RecordedDevice::kJoystick || plug(bus, device, stick, played);
        case RecordedChange::kUnplugged:
            if (device.kind != RecordedDevice::kJoystick) return true;  // keys and mouse stay
            played.unplugged(stick.id);
            if (!bus.unplug(stick.id)) {
                fprintf(stderr,
                        "\nvoveved-virtual-devices: joystick %d was unplugged by another command\n",
                        stick.id);
                return false;
            }
            stick.id = -1;
            stick.changed = false;
            return true;
        case RecordedChange::kAxis:
            stick.input.axes[c.control] = c.value;
            stick.changed = true;
            return true;
        case RecordedChange::kPov:
            stick.input.hats[c.control] = nearestHat(c.value);
            stick.changed = true;
            return true;
        case RecordedChange::kButtonDown:
        case RecordedChange::kButtonUp: {
            bool down = c.what == RecordedChange::kButtonDown;
            if (device.kind == RecordedDevice::kMouse) {
                played.button(c.control, down);
                input.send(c);
                return true;
            }
            if (down)
                stick.input.buttons |= 1u << c.control;
            else
                stick.input.buttons &= ~(1u << c.control);
            stick.changed = true;
            return true;
        }
        case RecordedChange::kKeyDown:
        case RecordedChange::kKeyUp:
            played.key(c.control, c.what == RecordedChange::kKeyDown);
            input.send(c);
            return true;
        case RecordedChange::kMotion:
        case RecordedChange::kWheel:
            input.send(c);
            return true;
        case RecordedChange::kReadFailed:
        case RecordedChange::kReadOk:
        case RecordedChange::kGap:
            return true;
    }
    return true;
}

}  // namespace

int replay(const Recording& recording, const ReplayOptions& options) {
    // Named objects live in the Wine session: one replay at a time, so that
    // two never mix their joysticks and input.
    HANDLE only = CreateMutexW(nullptr, FALSE, L"voveved-virtual-devices-replay");
    if (only != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(only);
        fputs(
            "voveved-virtual-devices: another replay is running in this Wine prefix; it must end "
            "(or be stopped with Ctrl+C) first\n",
            stderr);
        return 1;
    }
    struct Release {
        HANDLE handle;
        ~Release() {
            if (handle != nullptr) CloseHandle(handle);
        }
    } release{only};
    Bus bus;
    std::vector<Stick> sticks(recording.devices.size());
    bool anyJoystick = false;
    for (const RecordedDevice& d : recording.devices)
        anyJoystick = anyJoystick || d.kind == RecordedDevice::kJoystick;
    std::string error;
    if (anyJoystick && !bus.open(&error)) {
        fprintf(stderr, "voveved-virtual-devices: %s\n", error.c_str());
        return 1;
    }
    gStop = false;
    gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onCtrlC, TRUE);
    int code = 0;
    {
        Played played(bus);
        InputSender input;
        std::vector<ListedJoystick> before;
        if (anyJoystick && !listJoysticks(&before)) {
            fputs("voveved-virtual-devices: Wine's DirectInput cannot list joysticks\n", stderr);
            return 1;
        }
        std::vector<std::string> plugged;  // as DirectInput gives the names back
        for (size_t i = 0; i < recording.devices.size(); ++i) {
            const RecordedDevice& d = recording.devices[i];
            if (d.kind != RecordedDevice::kJoystick) continue;
            sticks[i].controller = controllerFor(d);
            sticks[i].layout = sticks[i].controller.layout;
            if (!d.atStart) continue;  // plugged at its line
            if (!plug(bus, d, sticks[i], played)) return 1;
            Controller described;
            if (!bus.describe(sticks[i].id, &described, nullptr)) {
                fprintf(stderr,
                        "voveved-virtual-devices: joystick %d was unplugged by another "
                        "command\n",
                        sticks[i].id);
                return 1;
            }
            plugged.push_back(described.product);
        }
        for (DWORD start = GetTickCount();
             !gStop && !plugged.empty() && !listedAnew(plugged, before); waitFor(0.01)) {
            if (GetTickCount() - start > 5000) {
                fprintf(stderr,
                        "voveved-virtual-devices: the joysticks were plugged but DirectInput does "
                        "not list them\n");
                return 1;
            }
        }
        waitFor(options.after);

        const std::vector<RecordedChange>& changes = recording.changes;
        double total = changes.empty() ? 0 : changes.back().t;
        LARGE_INTEGER frequency, origin, now;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&origin);
        auto elapsed = [&] {
            QueryPerformanceCounter(&now);
            return static_cast<double>(now.QuadPart - origin.QuadPart) /
                   static_cast<double>(frequency.QuadPart);
        };
        ReplaySchedule schedule(options.speed);
        std::optional<ReplayProgress> progress;
        if (options.progress) progress.emplace(total, changes.size());
        size_t done = 0;
        struct Timing {
            double t, due, sent;
        };
        std::vector<Timing> timing;
        if (options.timing) timing.reserve(changes.size());
        for (size_t i = 0; i < changes.size() && !gStop;) {
            double due = schedule.due(changes[i].t);
            while (!gStop) {
                double left = due - elapsed();
                if (left <= 0) break;
                if (progress) progress->at(schedule.recordedAt(elapsed()), i);
                // Wine's timed waits wake up to a few milliseconds late, and
                // a late moment holds every short state after it back: the
                // last 3 ms are waited out.
                if (left > 0.004) waitFor(std::min(left - 0.003, 0.25));
            }
            if (gStop) break;
            schedule.sent(changes[i].t, elapsed());
            // The changes of one moment go together, a joystick's in one report.
            size_t end = i;
            while (end < changes.size() && changes[end].t == changes[i].t) {
                if (!apply(changes[end], recording, bus, sticks, played, input)) return 1;
                ++end;
            }
            for (Stick& stick : sticks) {
                if (!stick.changed || stick.id < 0) continue;
                stick.changed = false;
                if (!bus.setInput(stick.id, stick.input)) {
                    fprintf(
                        stderr,
                        "\nvoveved-virtual-devices: joystick %d was unplugged by another command\n",
                        stick.id);
                    return 1;
                }
            }
            if (options.timing) timing.push_back({changes[i].t, due, elapsed()});
            i = done = end;
        }
        if (progress) {
            // Where it stopped, or the end.
            bool stopped = gStop;
            progress->at(stopped ? schedule.recordedAt(elapsed()) : total,
                         stopped ? done : changes.size());
            progress.reset();
        }
        // A maintainer comparing times needs to know the replay ran late.
        if (schedule.slip() >= 0.001)
            fprintf(stderr,
                    "voveved-virtual-devices: the replay fell behind and ran %.0f ms longer "
                    "than recorded (it is never more than %.0f ms behind)\n",
                    schedule.slip() * 1000, kSlipBound * 1000);
        for (const Timing& moment : timing)
            fprintf(options.timing, "{\"t\":%.6f,\"due\":%.6f,\"sent\":%.6f}\n", moment.t,
                    moment.due, moment.sent);
        // Readers poll: give them the last state before it is unplugged.
        waitFor(0.3);
        if (input.failed()) {
            fputs("voveved-virtual-devices: SendInput refused some of the keys and mouse input\n",
                  stderr);
            code = 1;
        }
    }
    SetConsoleCtrlHandler(onCtrlC, FALSE);
    CloseHandle(gStopEvent);
    if (gStop) {
        fputs("voveved-virtual-devices: stopped; what the replay plugged is unplugged\n", stderr);
        return 130;
    }
    return code;
}

}  // namespace vjoy
