// The report as JSON for scripts (docs/probe.schema.json), and the parts
// the event stream shares with it.
#pragma once

#include <ostream>
#include <string>

#include "report/report.h"

void writeJson(const ProbeReport& report, std::ostream& out);
// The JSON answer to bad arguments, a missing device or a library that cannot
// be used; compact: on one line, for the event stream.
void writeJsonError(const std::string& message, int exitCode, std::ostream& out,
                    bool compact = false);

class JsonWriter;
void writeJsonHeader(JsonWriter& json);         // "schemaVersion" and "version"
void writeKey(JsonWriter& json, int position);  // {"position": 26, "name": "Q"}
void writeTeardownJson(JsonWriter& json, const Teardown& teardown);
void writeOutcomeJson(JsonWriter& json, const FailedCall& failure);  // "worked", "firstFailure"
