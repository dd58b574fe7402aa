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
    std::vector<std::string> args(argv + 1, argv + argc);
    return runProbe(args, std::cout, std::cerr);
}
