/*
 * Loads the DLL and binds its exports; unloading then asks Windows by path whether the module is
 * gone.
 */
#include "support/voveved_library.h"

bool VovevedLibrary::load(const char* path) {
    module = LoadLibraryA(path);
    if (module == nullptr) {
        return false;
    }
    return bind(module) == nullptr;
}

bool VovevedLibrary::unload() {
    if (module == nullptr) {
        return true;
    }
    char path[MAX_PATH];
    // Must precede FreeLibrary, while the handle is valid.
    GetModuleFileNameA(module, path, MAX_PATH);
    FreeLibrary(module);
    module = nullptr;
    return GetModuleHandleA(path) == nullptr;
}
