// The analysis as one JSON document for scripts (docs/analysis.schema.json).
#pragma once

#include <ostream>

#include "analysis/analysis.h"

void writeAnalysisJson(const Analysis& analysis, std::ostream& out);
