/*
 * Runs the live view from the first frame to the closing of the session. In each turn runFrames
 * reads and measures every readable device, lets renewSession follow devices that came or went,
 * writes the events, draws the frame, then waits out the period, handling keys if there is a
 * console. The views point into session.devices, so they must be attached again after each
 * renewal, before anything uses them. When the frames end, for whatever reason, runWatch closes
 * the session and reports the result.
 */
#include "live/watch.h"

#include <chrono>
#include <deque>
#include <memory>
#include <thread>

#include "live/console_screen.h"
#include "live/device_changes.h"
#include "live/read_timing.h"
#include "report/names.h"
#include "report/exit_codes.h"
#include "report/failures.h"
#include "report/text_output.h"
#include "live/view_measure.h"
#include "live/watch_layout.h"

namespace {

using Clock = std::chrono::steady_clock;
// Frames written to a pipe have no window to fit.
constexpr int kPipeWidth = 80;

// Frames per second over the last second, from the times of the frames still within it.
class FrameRate {
public:
    void frameDrawn(Clock::time_point now) {
        times_.push_back(now);
        // The time just added is never dropped, so the queue cannot run empty here.
        while (now - times_.front() > std::chrono::seconds(1)) {
            times_.pop_front();
        }
    }
    double perSecond() const {
        if (times_.size() < 2) {
            return 0;
        }
        std::chrono::duration<double> span = times_.back() - times_.front();
        // Counts the intervals, not the frames: 31 times spread over one second make 30. Times
        // that are all equal give 0 rather than a division by zero.
        return span.count() > 0 ? (times_.size() - 1) / span.count() : 0;
    }

private:
    std::deque<Clock::time_point> times_;
};

// Reads the view's device; false when it is not read.
bool update(DeviceView& view, const ProbeLibrary& lib) {
    if (!view.device->readable()) {
        return false;  // the frame shows it unplugged, unkept, or the failed open
    }
    view.reading = readWatched(lib, *view.device);
    if (view.reading.status != kInputOk) {
        // Still true, so that the caller sees the failed status and the event stream gets it; the
        // totals below must not take in a failed read's values.
        return true;
    }
    if (view.device->kind == kDeviceMouse) {
        // The mouse is read in relative mode, so each reading is a motion to add up.
        view.totalX += view.reading.mouse.position[0];
        view.totalY += view.reading.mouse.position[1];
        view.totalWheel += view.reading.mouse.position[2];
    } else if (view.device->kind == kDeviceJoystick) {
        for (int i = 0; i < kJoystickAxisCount; ++i) {
            // Once set it stays set, so an axis beyond the listed count does not vanish again when
            // it returns to 0.
            view.axisMoved[i] = view.axisMoved[i] || view.reading.joystick.axes[i] != 0;
        }
    }
    return true;
}

// Reads the view's device as update does and measures what it read, at the
// seconds since start.
bool updateMeasured(DeviceView& view, const ProbeLibrary& lib, Clock::time_point start) {
    bool read = update(view, lib);
    // Called even when nothing was read, for the measure must also learn that the device is
    // unplugged.
    measureView(view, std::chrono::duration<double>(Clock::now() - start).count());
    return read;
}

std::string cursorText(const ProbeLibrary& lib) {
    int32_t x = 0, y = 0;
    InputStatus status = lib.getCursorPosition(&x, &y);
    if (status != kInputOk) {
        return "getCursorPosition() -> " + describeStatus(status);
    }
    return "cursor " + std::to_string(x) + ", " + std::to_string(y);
}

// Points each view at its device; devices a new setup added get a view.
void attachViews(std::vector<DeviceView>& views, const LiveSession& session) {
    // Resizing keeps the totals and measures of the views already there, each staying with the
    // device at its index. The pointers are set anew for all of them, as a growing devices vector
    // may have moved its elements.
    views.resize(session.devices.size());
    for (size_t i = 0; i < views.size(); ++i) {
        views[i].device = &session.devices[i];
    }
}

// Draws frames until a key, Ctrl+C, the seconds or a failed write ends them.
void runFrames(const ProbeLibrary& lib, LiveSession& session, int seconds, std::ostream& out,
               EventWriter* events) {
    std::vector<DeviceView> views;
    attachViews(views, session);
    std::unique_ptr<ConsoleScreen> screen;
    if (ConsoleScreen::attached()) {
        screen.reset(new ConsoleScreen);
    }
    DeviceChanges deviceChanges;
    size_t selected = 0;
    FrameRate rate;
    Clock::time_point start = Clock::now(), next = start;
    // out turns false after a failed write, which ends the view when the reader of a pipe is gone.
    for (int number = 1; !StopOnCtrlC::stopRequested() && out; ++number) {
        Clock::time_point now = Clock::now();
        if (seconds > 0 && now - start >= std::chrono::seconds(seconds)) {
            break;
        }
        bool failing = false;
        for (size_t i = 0; i < views.size(); ++i) {
            // An unplugged device is not read: its last reading is history.
            if (updateMeasured(views[i], lib, start)) {
                if (events) events->reading(session, i, views[i].reading);
                failing = failing || views[i].reading.status != kInputOk;
            }
        }
        if (deviceChanges.due(session, failing)) {
            // Closes and reopens the devices, so everything is read again below and the frame
            // shows readings from after the renewal. The replug events go between the readings
            // from before and those from after.
            std::vector<Replug> replugs = renewSession(lib, &session);
            if (events) events->replugged(session, replugs);
            attachViews(views, session);
            for (size_t i = 0; i < views.size(); ++i) {
                // The read comes first in the condition: it must happen without events too, or the
                // views would keep their old readings.
                if (updateMeasured(views[i], lib, start) && events) {
                    events->reading(session, i, views[i].reading);
                }
            }
        }
        if (events) {
            events->attached(deviceChanges);
            events->flush();
        }
        rate.frameDrawn(now);
        FrameHeader header{number, rate.perSecond(), cursorText(lib)};
        if (screen) {
            ScreenSize size = screen->size();
            screen->draw(layoutFrame(header, views, selected, size.width, size.height));
        } else {
            // Height 0 means no limit, so every device is written out and the selection plays no
            // part.
            for (const std::string& line : layoutFrame(header, views, 0, kPipeWidth, 0)) {
                out << line << "\n";
            }
            out << "\n" << std::flush;
        }
        // A late frame moves the schedule on rather than hurrying the next ones.
        next = std::max(next + kWatchReadPeriod, Clock::now());
        // Without a console there are no keys to wait for.
        if (!screen) {
            std::this_thread::sleep_until(next);
            continue;
        }
        // Waits again after each batch of keys until the period is over, so that a key press does
        // not bring the next frame forward. A late frame still looks for keys once, without
        // waiting.
        for (bool more = true; more && !StopOnCtrlC::stopRequested();) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
            // A time already past counts as 0: cast to the unsigned DWORD, a negative one would
            // become a very long wait.
            std::vector<ViewKey> keys =
                screen->waitKeys(left.count() > 0 ? static_cast<DWORD>(left.count()) : 0);
            more = !keys.empty();
            for (ViewKey key : keys) {
                if (key == ViewKey::quit) {
                    return;
                }
                if (!views.empty() && key == ViewKey::next) {
                    selected = (selected + 1) % views.size();
                } else if (!views.empty() && key == ViewKey::previous) {
                    // Adding the size first keeps the unsigned value from wrapping below 0: from
                    // the first of 3 views, (0 + 3 - 1) % 3 = 2, the last.
                    selected = (selected + views.size() - 1) % views.size();
                }
            }
        }
    }
}

}  // namespace

int runWatch(const ProbeLibrary& lib, LiveSession& session, int seconds, std::ostream& out,
             EventWriter* events) {
    {
        // Lives only in this block, so that it ends with the reads, before the devices are closed.
        std::unique_ptr<ReadTiming> timing;
        if (events) timing.reset(new ReadTiming);
        runFrames(lib, session, seconds, out, events);
    }
    bool outputFailed = !out;
    Teardown teardown;
    FailedCall failure;
    endSession(lib, session, &teardown, &failure);
    writeTeardownText(teardown, out);
    writeResultText(failure, out);
    out.flush();
    if (events) events->end(teardown, failure);
    return failure.call.empty() && !outputFailed ? kExitWorked : kExitFailed;
}
