// What the live view and the event stream share: set up, list, open the
// devices watched, stop on Ctrl+C, and close everything at the end.
#pragma once

#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <dinput.h>

#include <chrono>
#include <string>
#include <vector>

#include "library/library.h"
#include "live/device_choice.h"
#include "report/report.h"

// One opened (or failed to open) device being watched.
struct WatchedDevice {
    DeviceKind kind;
    DeviceReport info;  // as the last setup listed it
    // False once a setup no longer found it: it was unplugged, and info is
    // what it was before.
    bool present = true;
    // False while DirectInput still lists it but the last setup did not keep
    // it, more joysticks being plugged than the library keeps: it is not
    // read and was not unplugged; a setup that keeps it again takes it back
    // without a word.
    bool kept = true;
    // A joystick that had not reported by the end of the wait after its open
    // (see readJoystickFirstReport): until it reads anything but preReport,
    // what it reads is not its state.
    bool awaitingReport = false;
    JoystickValues preReport = {};

    bool readable() const { return present && kept && info.opened(); }
};

struct LiveSession {
    DeviceChoice choice;
    InputStatus setup = kInputOk;
    // Every kind's listing, holding only the devices watched and present, so
    // that closeEverything closes just what was opened.
    KindReport kinds[kDeviceKinds];
    // The names of every device the last setup listed, by kind.
    std::vector<std::string> listed[kDeviceKinds];
    std::vector<WatchedDevice> devices;
    // The probe's own, created after the first setup, for what DirectInput
    // lists when a setup leaves doubt; null when it could not be created.
    IDirectInputA* directInput = nullptr;
    FailedCall failure;  // the first failure of setup, listing, opening and closing
};

// Sets up, lists every kind and opens every device, or only the one chosen.
// Returns false (nothing left open) when the chosen one is not there; error
// says so.
bool startSession(const ProbeLibrary& lib, const DeviceChoice& choice, LiveSession* session,
                  std::string* error);

// A watched device that a new setup found again or for the first time
// (plugged), or no longer found (unplugged): session.devices[device].
struct Replug {
    size_t device;
    bool plugged;
};

// Follows devices that came or went by the library's own path: closes every
// device, sets up afresh and reopens what is watched, each matched by kind
// and product name and, among devices of one name, by index. Without a
// device chosen, a device not watched before is watched from now on.
// Returns the watched devices that came or went; devices that stayed are
// reopened without a word. A setup that did not find a watched device, or
// listed a name twice, is checked against DirectInput's settled listing, and
// set up again (a few times at most) while it did not keep the first of that
// listing: a device came or went during it. A watched device the setup did
// not find is unplugged only when that listing holds no more of its name than
// were kept; otherwise it is left unkept.
std::vector<Replug> renewSession(const ProbeLibrary& lib, LiveSession* session);

// Closes everything opened; failure gets the first call of the session that
// failed, if one did.
void endSession(const ProbeLibrary& lib, const LiveSession& session, Teardown* teardown,
                FailedCall* failure);

// One reading of a watched device; a mouse in relative mode. The values are
// meaningful only when status is 0.
struct Reading {
    // When it was read: how far apart reads were says whether changes may
    // have merged between them.
    std::chrono::steady_clock::time_point at;
    InputStatus status = kInputOk;
    uint8_t keys[kKeyCount] = {};
    JoystickValues joystick;
    MouseReading mouse;
};

Reading readWatched(const ProbeLibrary& lib, const WatchedDevice& device);
// Whether reading, of a joystick waiting for its first report, still shows
// the state from before it; a reading that differs ends the wait.
bool beforeFirstReport(WatchedDevice& device, const Reading& reading);
std::string readCall(const WatchedDevice& device);  // "getKeyboardState(0)"

// While alive, Ctrl+C (and Ctrl+Break) set stopRequested() instead of ending
// the process, so that the view can give the terminal back and close the
// devices. Wine delivers SIGINT the same way; SIGTERM ends a Wine process
// outright, which is why scripts/probe.sh turns it into SIGINT.
class StopOnCtrlC {
public:
    StopOnCtrlC();
    ~StopOnCtrlC();
    StopOnCtrlC(const StopOnCtrlC&) = delete;
    StopOnCtrlC& operator=(const StopOnCtrlC&) = delete;

    static bool stopRequested();
};
