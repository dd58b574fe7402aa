// The joysticks Wine's DirectInput lists, told apart by their instance: a
// joystick just plugged is one listed now that was not listed before, which
// another joystick plugged or unplugged meanwhile does not fake (a count
// would).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vjoy {

struct ListedJoystick {
    GUID instance;
    std::string name;  // in the ANSI code page, as DirectInput gives it
};

// The joysticks DirectInput lists now; false when it cannot be asked.
bool listJoysticks(std::vector<ListedJoystick>* listed);

// Whether now lists, for each of names, a joystick of that name not in
// before: a name given twice needs two new ones.
bool listedAnew(const std::vector<std::string>& names, const std::vector<ListedJoystick>& before,
                const std::vector<ListedJoystick>& now);
// The same of what DirectInput lists now; false when it cannot be asked.
bool listedAnew(const std::vector<std::string>& names, const std::vector<ListedJoystick>& before);

}  // namespace vjoy
