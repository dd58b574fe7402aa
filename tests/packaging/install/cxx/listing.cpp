// Lists the keyboards with the C++ library (strings, streams, exceptions),
// for which a program built with g++ otherwise needs mingw's runtime DLLs.
#include <string.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_stand_in.h"
#include "voveved.h"

namespace {

void check(const char* call, InputStatus status) {
    if (status != kInputOk) {
        throw std::runtime_error(std::string(call) + " -> " + std::to_string(status));
    }
}

}  // namespace

int main() {
    try {
        check("inputSystemSetup()", inputSystemSetup());
        std::vector<std::string> names;
        char name[kProductNameSize];
        int32_t keys = 0;
        for (int32_t i = 0; getKeyInfo(i, &keys, name) == kInputOk; ++i) {
            names.emplace_back(name, strnlen(name, sizeof name));
        }
        for (const std::string& keyboard : names) std::cout << "keyboard \"" << keyboard << "\"\n";
        check("closeAllDevice()", closeAllDevice());
        check("closeObject(0, 0)", closeObject(0, 0));
        check("the host's shutdown", hostStandInShutDown());
        std::cout << "c++: closed" << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cout << failure.what() << std::endl;
        return 1;
    }
}
