// How the probe shows a status code; the names themselves come from
// voveved.h (vovevedStatusName, vovevedKeyName).
#pragma once

#include <string>

#include "voveved.h"

// The code and its name, "-2000000008 kInputNoDevice"; a code without a
// name shows as an HRESULT, "-2147467259 0x80004005".
std::string describeStatus(InputStatus status);
