/*
 * Loads the DLL, binds its exports and works out the paths to load from. After load, a
 * ProbeLibrary holds either a module with every export bound or nothing at all.
 */
#include "library/library.h"

namespace {

// The system's text for a load error; its insert %1 stands for the file
// (Wine: "Bad EXE format for %1"), which the text is given here.
std::string systemMessage(DWORD code, const std::string& file) {
    char text[512];
    // No insert arguments are passed, so IGNORE_INSERTS is needed; it leaves %1 in the text for
    // the loop below.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        --length;
    }
    std::string message = "error " + std::to_string(code);
    if (length > 0) {
        std::string system(text, length);
        // The search goes on after the inserted name; a name containing "%1" would otherwise be
        // replaced without end.
        for (size_t at = system.find("%1"); at != std::string::npos;
             at = system.find("%1", at + file.size())) {
            system.replace(at, 2, file);
        }
        message += ": " + system;
    }
    return message;
}

}  // namespace

bool ProbeLibrary::load(const std::string& file, std::string* error) {
    unload();
    module = LoadLibraryA(file.c_str());
    if (module == nullptr) {
        *error = "cannot load " + file + " (" + systemMessage(GetLastError(), file) + ")";
        return false;
    }
    char loaded[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, loaded, MAX_PATH);
    path.assign(loaded, length);

    // The message is built before unload, which clears path.
    if (const char* missing = bind(module)) {
        *error = path + " does not export " + std::string(missing);
        unload();
        return false;
    }
    return true;
}

void ProbeLibrary::unload() {
    if (module != nullptr) {
        FreeLibrary(module);
    }
    module = nullptr;
    path.clear();
    // Assigns only the base part, setting every function pointer to null so that none points into
    // the freed module.
    static_cast<VovevedExports&>(*this) = VovevedExports{};
}

std::string libraryBesideExecutable() {
    char file[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, file, MAX_PATH);
    std::string path(file, length);
    size_t slash = path.find_last_of("\\/");
    // "C:\tools\probe.exe" has its last slash at 8, so the first nine characters, "C:\tools\", are
    // kept.
    return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + "voveved.dll";
}

std::string fullPath(const std::string& file) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(file.c_str(), MAX_PATH, full, nullptr);
    // A result of MAX_PATH or more means the buffer was too small; the name is then returned
    // unchanged.
    return length > 0 && length < MAX_PATH ? std::string(full, length) : file;
}
