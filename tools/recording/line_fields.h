// One line of a recording read as a JSON object: its members as the reader
// asks for them. The probe's flat lines take the fast path (flat_line.h);
// any other line is read by nlohmann's parser, which keeps its tree for the
// members that are lists or objects.
#pragma once

#include <stddef.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "recording/flat_line.h"

namespace rec {

class LineFields {
public:
    // Reads line; on a fault, why says what and where, as "not JSON at
    // column 7: ...", and nothing of the line is kept.
    bool parse(std::string_view line, std::string* why);

    bool isObject() const { return object_; }
    bool has(const char* key) const { return find(key) != nullptr; }
    bool isString(const char* key) const;
    bool isNumber(const char* key) const;
    double number(const char* key) const;         // 0 unless a number
    std::string_view text(const char* key) const;  // empty unless a string
    // A member that is a list or an object; null when there is none.
    const nlohmann::json& nested(const char* key) const;

private:
    const FlatMember* find(const char* key) const;

    FlatMember members_[kFlatMembers];  // the fast path's
    size_t count_ = 0;
    bool object_ = false;
    nlohmann::json tree_;  // the full parser's, when it read the line
    std::vector<FlatMember> treeMembers_;  // its strings and numbers
};

}  // namespace rec
