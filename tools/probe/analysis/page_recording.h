// The recording a page was drawn from, carried inside it: between a line
// holding rec::kPageRecordingBegin and one holding rec::kPageRecordingEnd,
// byte for byte but each "</" written "<\/", so that nothing in it can end
// the block. Copied a chunk at a time: a recording of hours never sits in
// memory whole.
#pragma once

#include <ostream>
#include <string>

// Writes the block (from its begin line to its end line, each ending in a
// newline) of the recording at path; of a page, the block it carries. False
// when the file cannot be read, or a page carries none.
bool writePageRecording(const std::string& path, std::ostream& out);
