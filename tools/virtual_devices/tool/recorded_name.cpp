#include "recorded_name.h"

#include <windows.h>

namespace vjoy {

namespace {

// The UTF-8 sequence at text[at] (which the JSON reader has checked), and
// where the next starts.
unsigned long codePoint(const std::string& text, size_t* at) {
    unsigned char lead = static_cast<unsigned char>(text[*at]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    unsigned long code = more == 0 ? lead : lead & (0x3F >> more);
    ++*at;
    for (; more > 0 && *at < text.size(); --more, ++*at)
        code = code << 6 | (static_cast<unsigned char>(text[*at]) & 0x3F);
    return code;
}

// One character beyond U+00FF in the ANSI code page.
void appendAnsi(std::string* to, unsigned long code) {
    wchar_t wide[2];
    int units = 1;
    if (code >= 0x10000) {
        code -= 0x10000;
        wide[0] = static_cast<wchar_t>(0xD800 + (code >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        units = 2;
    } else {
        wide[0] = static_cast<wchar_t>(code);
    }
    char bytes[8];
    int n = WideCharToMultiByte(CP_ACP, 0, wide, units, bytes, sizeof bytes, nullptr, nullptr);
    to->append(bytes, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

std::string codePageName(const std::string& utf8) {
    std::string name;
    for (size_t at = 0; at < utf8.size();) {
        unsigned long code = codePoint(utf8, &at);
        if (code <= 0xFF)
            name.push_back(static_cast<char>(code));
        else
            appendAnsi(&name, code);
    }
    return name;
}

}  // namespace vjoy
