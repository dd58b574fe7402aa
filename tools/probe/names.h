// The names the probe shows for status codes and key positions: the
// header's own constant names.
#pragma once

#include <string>

#include "voveved.h"

// "kInputNoDevice" for kInputNoDevice; null for a code voveved.h does not name.
const char* statusName(InputStatus status);

// The code and its name, "-2000000008 kInputNoDevice"; a code without a
// name shows as an HRESULT, "-2147467259 0x80004005".
std::string describeStatus(InputStatus status);

// The name of a position of getKeyboardState's array: its constant without
// "kKey" ("Escape" for kKeyEscape).
const char* keyName(int position);
