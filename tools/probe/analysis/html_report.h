// The analysis as one self-contained page: the findings first, then the
// pictures (inline SVG, no scripts, nothing fetched), then the text report.
#pragma once

#include <ostream>

#include "analysis/analysis.h"

void writeAnalysisHtml(const Analysis& analysis, std::ostream& out);
