// Which call failed first: the probe's outcome, as the listing, the JSON and
// the live modes' closing lines report it.
#pragma once

#include <string>

#include "report/report.h"

// Sets *failure to the call when status is not the answer that counts as
// working ("expected") and failure holds none yet.
void noteFailure(const std::string& call, InputStatus status, FailedCall* failure,
                 InputStatus expected = kInputOk);

// "name(a)" and "name(a, b)": a call as the listing shows it.
std::string callText(const char* name, int32_t a);
std::string callText(const char* name, int32_t a, int32_t b);

// Notes the first failure of listing, opening or (readings too) reading.
void noteKindFailure(const KindReport& kind, bool readings, FailedCall* failure);
