// A name from a file or a device, made safe to print: in double quotes,
// each byte outside printable ASCII as \xNN, a quote or backslash after a
// backslash, so that a terminal runs nothing a stranger's file holds. The
// probe's listing, its analysis and the replay's compare print names so.
#pragma once

#include <stddef.h>

#include <string>

namespace rec {

std::string quotedName(const char* bytes, size_t length);
inline std::string quotedName(const std::string& name) {
    return quotedName(name.data(), name.size());
}

}  // namespace rec
