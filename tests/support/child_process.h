// Running another test program and collecting what it printed.
#pragma once

#include <string>

// Runs commandLine (a program beside the test, inheriting its environment),
// waits for it, and returns its exit code; output gets stdout and stderr.
// Returns -1 if it could not be started.
int runChild(const std::string& commandLine, std::string* output);
