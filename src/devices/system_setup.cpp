// Creating the DirectInput object, enumerating every kind and registering the
// cleanup procedure with the host.
#include "devices/cleanup_registration.h"
#include "devices/device_close.h"
#include "devices/device_enumeration.h"
#include "devices/device_registry.h"

namespace {

struct KindEnumeration {
    DWORD deviceType;
    LPDIENUMDEVICESCALLBACKA callback;
};

constexpr KindEnumeration kEnumerations[] = {
    {DIDEVTYPE_JOYSTICK, enumJoystickCallback},
    {DIDEVTYPE_KEYBOARD, enumKeyboardCallback},
    {DIDEVTYPE_MOUSE, enumMouseCallback},
};

}  // namespace

// Results are returned raw; a failing step undoes nothing the steps before it
// did, so a later call finds the object and the tables as far as they got.
// A setup that runs to its end returns 0 only with DirectInput held and the
// procedure registered.
extern "C" InputStatus __cdecl inputSystemSetup(void) {
    if (gDirectInput != nullptr) {
        return 0;
    }
    // Called back from inside a registration or withdrawal, a setup would
    // nest host calls without bound and leave the outer call's teardown
    // undone.
    if (hostCallInProgress()) {
        return kInputNotInitialized;
    }
    IDirectInputA* directInput = nullptr;
    HRESULT hr =
        DirectInputCreateA(GetModuleHandleA(nullptr), kDirectInputVersion, &directInput, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    gDirectInput = directInput;

    // With no DirectInput object nothing is open, so the open counters are 0
    // already; they are reset with the counts all the same, so that a new
    // setup starts from a known registry whatever came before.
    forEachKind([](const auto& kind) {
        kind.count = 0;
        kind.openCount = 0;
    });

    for (const KindEnumeration& kind : kEnumerations) {
        hr =
            gDirectInput->EnumDevices(kind.deviceType, kind.callback, nullptr, DIEDFL_ATTACHEDONLY);
        if (FAILED(hr)) {
            return hr;
        }
    }

    int32_t registered = registerCleanup();
    if (gDirectInput == nullptr) {
        // The host ran the cleanup procedure inside the registration, which
        // tore everything down. Withdrawing once more leaves nothing
        // registered whether the host recorded the procedure before or after
        // running it; the next call sets up afresh.
        releaseInputSystem();
        return kInputNotInitialized;
    }
    if (registered < 0) {
        return registered;
    }
    gSetupDone = 1;
    return 0;
}
