// The shipped DLL, loaded with LoadLibrary and bound by GetProcAddress, as
// the host runtime uses it.
#pragma once

#include <windows.h>

#include <string>

#include "library/exports.h"

struct ProbeLibrary : VovevedExports {
    HMODULE module = nullptr;
    std::string path;  // the file Windows loaded

    ProbeLibrary() = default;
    ProbeLibrary(const ProbeLibrary&) = delete;
    ProbeLibrary& operator=(const ProbeLibrary&) = delete;
    ~ProbeLibrary() { unload(); }

    // Loads the DLL at file and binds the exports. On
    // failure nothing stays loaded and error says why.
    bool load(const std::string& file, std::string* error);
    void unload();
};

// voveved.dll in the folder of the running executable.
std::string libraryBesideExecutable();

// file against the current folder: LoadLibrary would look for a bare name
// beside the executable first.
std::string fullPath(const std::string& file);
