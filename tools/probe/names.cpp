#include "names.h"

#include <stdio.h>

std::string describeStatus(InputStatus status) {
    std::string text = std::to_string(status) + " ";
    if (const char* name = vovevedStatusName(status)) {
        return text + name;
    }
    char hex[16];
    snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(status)));
    return text + hex;
}
