// Writing a probe report: as text for people, as JSON for scripts.
#pragma once

#include <ostream>
#include <string>

#include "listing.h"

void writeText(const ProbeReport& report, std::ostream& out);
void writeTeardownText(const Teardown& teardown, std::ostream& out);
// "result: every call worked", or the first call that failed.
void writeResultText(const FailedCall& failure, std::ostream& out);
void writeJson(const ProbeReport& report, std::ostream& out);
// The JSON answer to bad arguments, a missing device or a library that cannot
// be used; compact: on one line, for the event stream.
void writeJsonError(const std::string& message, int exitCode, std::ostream& out,
                    bool compact = false);

// Parts the event stream shares with the document.
class JsonWriter;
void writeJsonHeader(JsonWriter& json);  // "schemaVersion" and "version"
void writeKey(JsonWriter& json, int position);  // {"position": 26, "name": "Q"}
void writeTeardownJson(JsonWriter& json, const Teardown& teardown);
void writeOutcomeJson(JsonWriter& json, const FailedCall& failure);  // "worked", "firstFailure"

// A product name in double quotes; bytes outside printable ASCII as \xNN.
std::string quotedName(const ProductName& name);
