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

// nlohmann's tree frees itself through a vector of its children, which
// throws only out of memory.
class LineFields {  // NOLINT(bugprone-exception-escape)
public:
    // Reads line; on a fault, why says what and where, as "not JSON at
    // column 7: ...", and nothing of the line is kept.
    bool parse(std::string_view line, std::string* why);

    bool isObject() const { return object_; }
    bool has(std::string_view key) const { return find(key) != nullptr; }
    bool isString(std::string_view key) const;
    bool isNumber(std::string_view key) const;
    double number(std::string_view key) const;               // 0 unless a number
    bool number(std::string_view key, double* value) const;  // false unless a number
    std::string_view text(std::string_view key) const;       // empty unless a string
    // A member that is a list or an object; null when there is none.
    const nlohmann::json& nested(std::string_view key) const;

private:
    const FlatMember* find(std::string_view key) const;

    FlatMember members_[kFlatMembers];  // the fast path's
    size_t count_ = 0;
    bool object_ = false;
    nlohmann::json tree_;                  // the full parser's, when it read the line
    std::vector<FlatMember> treeMembers_;  // its strings and numbers
};

}  // namespace rec
