// A small JSON reader for the lines of a recording: one value per line,
// numbers as doubles, strings without escapes beyond the ones the probe
// writes (\" \\ \/ \b \f \n \r \t \u00XX).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rec {

struct JsonValue {
    enum Type {
        kMissing,
        kNull,
        kBool,
        kNumber,
        kString,
        kArray,
        kObject
    } type = kMissing;
    bool flag = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // A member, or a value of type kMissing.
    const JsonValue& operator[](const char* key) const;
    bool isInteger() const;
};

// Parses text as one JSON value with nothing after it; false with error.
bool parseJson(const std::string& text, JsonValue* value, std::string* error);

}  // namespace rec
