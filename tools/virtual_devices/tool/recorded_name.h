// A recorded device name as the bus takes it (UTF-16).
#pragma once

#include <string>

namespace vjoy {

// The probe writes a name as the library hands it, in bytes of the ANSI code
// page, each byte above 0x7E as a \u00XX escape; the reader decodes the JSON
// string to UTF-8. So characters up to U+00FF are taken as those bytes and
// read in the ANSI code page, as Wine's DirectInput will write them back;
// any character above (a hand edit) is taken as itself.
std::wstring busName(const std::string& utf8);

}  // namespace vjoy
