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

void appendAnsi(std::wstring* to, const std::string& bytes) {
    if (bytes.empty()) return;
    int n =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], n);
    *to += wide;
}

}  // namespace

std::wstring busName(const std::string& utf8) {
    std::wstring name;
    std::string bytes;  // a run of the ANSI code page's bytes
    for (size_t at = 0; at < utf8.size();) {
        unsigned long code = codePoint(utf8, &at);
        if (code <= 0xFF) {
            bytes.push_back(static_cast<char>(code));
            continue;
        }
        appendAnsi(&name, bytes);
        bytes.clear();
        if (code >= 0x10000) {
            code -= 0x10000;
            name.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            name.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        } else {
            name.push_back(static_cast<wchar_t>(code));
        }
    }
    appendAnsi(&name, bytes);
    return name;
}

}  // namespace vjoy
