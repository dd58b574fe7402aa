// A recorded device name as the bus takes it: in the ANSI code page.
#pragma once

#include <string>

namespace vjoy {

// The probe writes a name as the library hands it, in bytes of the ANSI code
// page, each byte above 0x7E as a \u00XX escape; the reader decodes the JSON
// string to UTF-8. So characters up to U+00FF are those bytes, given back as
// they were recorded; any character above (a hand edit) is put in the code
// page as Windows would, '?' where it has none.
std::string codePageName(const std::string& utf8);

}  // namespace vjoy
