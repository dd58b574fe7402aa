/*
 * Creates the folder if needed, then writes text there unaltered, replacing any earlier file.
 */
#include "json_samples.h"

#include <windows.h>

#include <fstream>

void saveJsonSample(const std::string& name, const std::string& text) {
    CreateDirectoryA("probe-json", nullptr);
    std::ofstream file("probe-json\\" + name, std::ios::binary | std::ios::trunc);
    file << text;
}
