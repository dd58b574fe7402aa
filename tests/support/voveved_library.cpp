#include "support/voveved_library.h"

namespace {
template <typename F>
bool bind(HMODULE module, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}
}  // namespace

bool VovevedLibrary::load(const char* path) {
    module = LoadLibraryA(path);
    if (module == nullptr) {
        return false;
    }
    return bind(module, "inputSystemSetup", inputSystemSetup) &&
           bind(module, "getJoyInfo", getJoyInfo) && bind(module, "getKeyInfo", getKeyInfo) &&
           bind(module, "getMouseInfo", getMouseInfo) && bind(module, "openDevice", openDevice) &&
           bind(module, "closeObject", closeObject) &&
           bind(module, "closeAllDevice", closeAllDevice) &&
           bind(module, "getKeyboardState", getKeyboardState) &&
           bind(module, "getMouseStateBothMode", getMouseStateBothMode) &&
           bind(module, "getMouseState", getMouseState) &&
           bind(module, "getCursorPosition", getCursorPosition) &&
           bind(module, "getJoystickState", getJoystickState) &&
           bind(module, "SetRIZOModule", SetRIZOModule) &&
           bind(module, "SetQZRTTLSIndex", SetQZRTTLSIndex);
}

bool VovevedLibrary::unload() {
    if (module == nullptr) {
        return true;
    }
    char path[MAX_PATH];
    GetModuleFileNameA(module, path, MAX_PATH);
    FreeLibrary(module);
    module = nullptr;
    return GetModuleHandleA(path) == nullptr;
}
