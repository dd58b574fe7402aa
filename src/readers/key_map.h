// Output position -> DirectInput key code, the keyboard vocabulary callers see.
#pragma once

#include <stdint.h>

#include "voveved.h"

extern const uint8_t kKeyMap[kKeyCount];
