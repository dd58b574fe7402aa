// The analysis as text: per device its findings first, then what was measured.
#pragma once

#include <ostream>

#include "analysis/analysis.h"

void writeAnalysisText(const Analysis& analysis, std::ostream& out);
