#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <iostream>
#include <string>
#include <vector>

#include "command/probe.h"

int main(int argc, char** argv) {
    // Lines end in LF alone, as on the Linux side of a pipe; a console
    // starts a new line at LF by itself.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The C runtime leaves a console's stdout unbuffered, and writes what it
    // is given there a character at a time, each a round trip to the
    // console: buffered, each flush is one write (the probe flushes every
    // line, frame and read it writes).
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    std::vector<std::string> args(argv + 1, argv + argc);
    return runProbe(args, std::cout, std::cerr);
}
