// A strict reader of one JSON document, for checking what the probe prints.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct Json {
    enum Type {
        kNull,
        kBool,
        kNumber,
        kString,
        kArray,
        kObject
    };
    Type type = kNull;
    bool flag = false;
    double number = 0;
    // \uXXXX escapes up to 0xFF decode to that single byte, so that a string
    // of escaped bytes reads back as the bytes themselves.
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    // The member or item; a null value when there is none.
    const Json& operator[](const std::string& key) const;
    const Json& operator[](size_t index) const;
    size_t size() const { return type == kArray ? items.size() : members.size(); }
};

// Reads text as exactly one JSON value with only whitespace around it. On
// malformed input returns false and says where in error.
bool parseJson(const std::string& text, Json* value, std::string* error);
