/* The public header must serve C callers too: this file is compiled as C. */
#include "voveved.h"

typedef char header_codes_are_distinct[(kInputNotFound != kInputCursorUnavailable) ? 1 : -1];
typedef char header_key_positions[(kKeyApostrophe == kKeyCount - 1) ? 1 : -1];

InputStatus (*const kHeaderExportsFromC[])(void) = {inputSystemSetup, closeAllDevice, getMouseState};
