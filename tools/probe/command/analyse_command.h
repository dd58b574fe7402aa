// voveved-probe analyse: a recording read and measured, as text, JSON or a
// page. It loads no library: it reads only the file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

extern const char kAnalyseUsage[];

// args: what follows "analyse". Returns a ProbeExit.
int runAnalyse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
