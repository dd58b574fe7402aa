// Drives the virtual joystick bus from a program in the same Wine session:
// installs its driver, plugs HID game controllers, feeds them input and
// unplugs them. A plugged controller lives as long as the Wine session does,
// or, when asked, as long as the Bus that plugged it.
// A change is reported at once in either report mode. The bus is told each
// controller's layout and values; it builds the HID descriptor and reports.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "joystick_layout.h"

namespace vjoy {

// A device instance of the bus: VOVEJOY\VID_vvvv&PID_pppp\instance, with
// its HID device HID\VID_vvvv&PID_pppp\instance.
struct Instance {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    unsigned long instance = 0;
};

struct Controller {
    // In the ANSI code page, as DirectInput's A functions give the names back;
    // the first 63 characters count.
    std::string product = "Voveved Virtual Joystick";
    std::string manufacturer = "voveved";
    std::string serial = "0001";
    uint16_t vendorId = 0x1209;
    uint16_t productId = 0x0001;
    JoystickLayout layout;
    JoystickInput initial;
    // Steady: the current report every this many milliseconds (1 to 1000),
    // as most USB controllers are polled. 0: a report only on a change.
    uint32_t reportIntervalMs = 10;
    // Unplugged by the bus when the Bus that plugged it closes, however its
    // program ends (killed included): nothing it holds down stays so.
    bool untilClosed = false;
};

// Installs the bus driver from the INF at infPath into the running prefix and
// starts it, unless the bus already answers. On failure, says why in error.
bool installBus(const std::wstring& infPath, std::string* error);

// The joysticks Wine's DirectInput lists now, or -1.
int listedJoysticks();

// The full path of a file in the directory of the running program.
std::wstring besideProgram(const wchar_t* name);

class Bus {
public:
    Bus() = default;
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Opens the control channel; false (with error) when the bus is not running.
    bool open(std::string* error = nullptr);
    // The new controller's id, or -1 (GetLastError says why:
    // ERROR_NO_SYSTEM_RESOURCES with 16 plugged). While the bus still holds
    // as many unplugged controllers as it can for Wine to remove, it waits
    // for one to go, up to 10 s.
    int plug(const Controller& controller);
    // setInput, unplug and describe act on the plug this Bus made or first
    // described at the id: false (GetLastError VJOY_ERROR_PLUG_GONE) once
    // that joystick is gone, even if another has the id since.
    bool setInput(int id, const JoystickInput& input);
    // The input the joystick goes to when this Bus closes, however its
    // program ends (killed too); the last call counts.
    bool setInputAtClose(int id, const JoystickInput& input);
    bool unplug(int id);
    bool unplugAll();
    // Controllers plugged, or -1.
    int count();
    // A plugged controller's product name, layout, report interval and
    // current input, as plug and setInput left them.
    bool describe(int id, Controller* controller, JoystickInput* current);
    // Keeps plugs from taking an instance no living joystick holds, until
    // release or until this Bus closes; false with ERROR_BUSY for an instance
    // a joystick holds, ERROR_SHARING_VIOLATION while another Bus reserves.
    bool reserve(const Instance& instance);
    bool release();
    // The joysticks Wine removed since the bus started, and those unplugged
    // that it has yet to remove.
    bool sweepState(unsigned long* removed, unsigned long* waiting);

private:
    bool control(unsigned long code, const void* in, unsigned long inSize, void* out,
                 unsigned long outSize);
    unsigned long plugOf(int id) const;
    bool sendInput(unsigned long code, int id, const JoystickInput& input);

    void* handle_ = nullptr;
    // The bus's number of each plug this Bus made, by id; 0 for none.
    unsigned long plugs_[16] = {};
};

}  // namespace vjoy
