// The one-shot report: set up, list, open and read every device, read the
// cursor, close everything.
#pragma once

#include "library/library.h"
#include "report/report.h"

ProbeReport collectReport(const ProbeLibrary& lib);
