// Documents the probe printed in the tests, kept for the schema check that
// runs after them (probe_json_schema): written to probe-json\ in the
// working folder, one file per name.
#pragma once

#include <string>

void saveJsonSample(const std::string& name, const std::string& text);
