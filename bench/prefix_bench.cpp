// voveved-prefix-bench: what a prefix's past costs a joystick's open+close.
// Run in one prefix at a time by bench/prefix_churn.sh:
//   churn IDS         16 joysticks of each of IDS product ids plugged at once,
//                     listed by DirectInput, unplugged and gone
//   open-close ROUNDS a joystick plugged, then ROUNDS open+close cycles of
//                     the library and of the bare DirectInput calls,
//                     alternating; prints the medians in ms
// The program is its own host: it exports RTSetCleanupProc and hands itself
// over to the library.
#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
#include <dinput.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_timing.h"
#include "virtual_joystick.h"
#include "voveved.h"

extern "C" __declspec(dllexport) int32_t __cdecl RTSetCleanupProc(void*, void*, int32_t) {
    return 0;
}

namespace {

typedef InputStatus(__cdecl* OpenCloseFn)(int32_t, int32_t);
typedef void(__cdecl* ModuleFn)(VovevedModule);

bool waitForListed(int count, DWORD milliseconds) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(20)) {
        if (vjoy::listedJoysticks() == count) return true;
    }
    return vjoy::listedJoysticks() == count;
}

bool openBus(vjoy::Bus& bus) {
    std::string error;
    if (!vjoy::installBus(vjoy::besideProgram(L"vovejoy.inf"), &error) || !bus.open(&error)) {
        printf("no virtual joystick bus: %s\n", error.c_str());
        return false;
    }
    return true;
}

vjoy::Controller stick(const char* name, uint16_t productId) {
    vjoy::Controller controller;
    controller.product = name;
    controller.productId = productId;
    controller.layout.axes = 0x07;
    controller.layout.buttons = 8;
    controller.initial = vjoy::atRest(controller.layout);
    return controller;
}

// Each of the product ids plugged 16 times at once and unplugged: as many
// device instances as a prefix that saw the tests' churn keeps, and the same
// every run, whatever the machine's load.
int churn(int productIds) {
    vjoy::Bus bus;
    if (!openBus(bus)) return 1;
    for (int p = 0; p < productIds; ++p) {
        for (int i = 0; i < 16; ++i) {
            if (bus.plug(stick("Churn", static_cast<uint16_t>(0x0C01 + p))) < 0) {
                printf("plug %d of product id %d failed, error %lu\n", i, p, GetLastError());
                return 1;
            }
        }
        bool listed = waitForListed(16, 60000);
        bus.unplugAll();
        if (!listed || !waitForListed(0, 60000)) {
            printf("the churn's joysticks were not listed and then gone\n");
            return 1;
        }
    }
    return 0;
}

BOOL CALLBACK firstInstance(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
    *static_cast<GUID*>(context) = instance->guidInstance;
    return DIENUM_STOP;
}

// The calls the library's open and close make on a joystick.
void bareOpenClose(IDirectInputA* input, REFGUID guid) {
    IDirectInputDeviceA* created = nullptr;
    if (FAILED(input->CreateDevice(guid, &created, nullptr))) return;
    IDirectInputDevice2A* device = nullptr;
    if (SUCCEEDED(
            created->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&device)))) {
        device->SetDataFormat(&c_dfDIJoystick2);
        device->Acquire();
        device->Unacquire();
        device->Release();
    }
    created->Release();
}

double medianMs(std::vector<double> seconds) {
    return spread(seconds).median * 1000;
}

int openClose(int rounds) {
    HMODULE library = LoadLibraryA("voveved.dll");
    auto open = library ? reinterpret_cast<OpenCloseFn>(
                              reinterpret_cast<void*>(GetProcAddress(library, "openDevice")))
                        : nullptr;
    auto close = library ? reinterpret_cast<OpenCloseFn>(
                               reinterpret_cast<void*>(GetProcAddress(library, "closeObject")))
                         : nullptr;
    auto handOver = library ? reinterpret_cast<ModuleFn>(
                                  reinterpret_cast<void*>(GetProcAddress(library, "SetRIZOModule")))
                            : nullptr;
    if (!open || !close || !handOver) {
        printf("needs voveved.dll beside it\n");
        return 1;
    }
    handOver(reinterpret_cast<VovevedModule>(GetModuleHandleA(nullptr)));
    vjoy::Bus bus;
    if (!openBus(bus)) return 1;
    int id = bus.plug(stick("Prefix Bench Stick", 0x0B01));
    if (id < 0 || !waitForListed(1, 10000)) {
        printf("the joystick was not listed\n");
        return 1;
    }
    IDirectInputA* input = nullptr;
    if (FAILED(
            DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, &input, nullptr))) {
        printf("DirectInputCreateA failed\n");
        return 1;
    }
    GUID guid = GUID_NULL;
    input->EnumDevices(DIDEVTYPE_JOYSTICK, firstInstance, &guid, DIEDFL_ATTACHEDONLY);
    std::vector<double> withLibrary, bare;
    for (int round = 0; round < rounds; ++round) {
        double start = now();
        if (open(kDeviceJoystick, 0) != 0) {
            printf("the library did not open the joystick\n");
            return 1;
        }
        close(kDeviceJoystick, 0);
        double middle = now();
        bareOpenClose(input, guid);
        withLibrary.push_back(middle - start);
        bare.push_back(now() - middle);
    }
    input->Release();
    bus.unplug(id);
    waitForListed(0, 10000);
    printf("open+close joystick: library %.2f ms, bare %.2f ms (medians of %d)\n",
           medianMs(withLibrary), medianMs(bare), rounds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int n = argc == 3 ? atoi(argv[2]) : 0;
    if (n > 0 && strcmp(argv[1], "churn") == 0) return churn(n);
    if (n > 0 && strcmp(argv[1], "open-close") == 0) return openClose(n);
    printf("usage: voveved-prefix-bench churn IDS | open-close ROUNDS\n");
    return 2;
}
