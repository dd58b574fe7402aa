/*
 * Passes the arguments, without the program's name, to runProbe.
 */
#include <iostream>
#include <string>
#include <vector>

#include "probe.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return runProbe(args, std::cout, std::cerr);
}
