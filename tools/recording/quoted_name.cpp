/*
 * Builds the quoted form byte by byte up to the given length, so a zero byte inside is escaped as
 * \x00 rather than ending the text.
 */
#include "recording/quoted_name.h"

#include <stdio.h>

namespace rec {

std::string quotedName(const char* bytes, size_t length) {
    std::string text = "\"";
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, or a byte such as 0xE9 could sign-extend and print more than two digits.
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text + "\"";
}

}  // namespace rec
