// The library's status codes for DirectInput failures.
#pragma once

#include "voveved.h"

// The code standing for a DirectInput result; any result without a code of
// its own (success, -1, the library's codes, unknown failures) passes through.
InputStatus translateDirectInputError(int32_t result);
