// The live view of keys, mouse, cursor and joysticks.
#pragma once

#include <ostream>

#include "library.h"

// Opens every device and redraws what it reads about 30 times a second,
// until Ctrl+C or, with seconds above 0, until that many seconds passed;
// then closes everything. Returns a ProbeExit: 1 when setting up, listing,
// opening or closing failed (failed reads only show in the frames).
int runWatch(const ProbeLibrary& lib, int seconds, std::ostream& out);
