/*
 * Reads one JSON value by recursive descent. parseJson makes a Parser for one text; document calls
 * parse, which picks the kind of value from its first character and calls itself for members and
 * items. at_ is the shared cursor: a step that succeeds leaves it just past what it read. A
 * failure is passed up as false while error_ keeps the first message.
 */
#include "recording/json_value.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace rec {

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool document(JsonValue* value, std::string* error) {
        // error_ is still empty here when the value itself was good and text follows it: for "1 x"
        // the cursor stops at 2 and the message says column 3.
        if (!parse(value, 0) || (skip(), at_ != s_.size())) {
            *error = error_.empty()
                         ? "text after the JSON value at column " + std::to_string(at_ + 1)
                         : error_;
            return false;
        }
        return true;
    }

private:
    void skip() {
        while (at_ < s_.size() && strchr(" \t\r\n", s_[at_]) != nullptr) ++at_;
    }
    bool fail(const char* what) {
        if (error_.empty()) error_ = std::string(what) + " at column " + std::to_string(at_ + 1);
        return false;
    }
    bool literal(const char* word) {
        size_t n = strlen(word);
        if (s_.compare(at_, n, word) != 0) return fail("not JSON");
        at_ += n;
        return true;
    }
    bool string(std::string* out) {
        ++at_;
        while (at_ < s_.size() && s_[at_] != '"') {
            char c = s_[at_++];
            // Compared as unsigned char, since bytes from 0x80 on, as in UTF-8 names, may be
            // negative as char and would be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character in a string");
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            if (at_ >= s_.size()) break;
            char e = s_[at_++];
            const char* plain = strchr("\"\\/bfnrt", e);
            if (plain != nullptr) {
                out->push_back("\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"]);
            } else if (e == 'u' && at_ + 4 <= s_.size()) {
                char* end = nullptr;
                std::string hex = s_.substr(at_, 4);
                unsigned long code = strtoul(hex.c_str(), &end, 16);
                if (*end != 0 || code > 0xFF) return fail("a \\u escape beyond \\u00FF");
                out->push_back(static_cast<char>(code));
                at_ += 4;
            } else {
                return fail("a bad escape");
            }
        }
        if (at_ >= s_.size()) return fail("an unterminated string");
        ++at_;
        return true;
    }
    bool parse(JsonValue* value, int depth) {
        // Bounds the recursion: the outermost value has depth 0, and one inside 17 brackets is
        // refused.
        if (depth > 16) return fail("nesting too deep");
        skip();
        if (at_ >= s_.size()) return fail("a value missing");
        char c = s_[at_];
        if (c == '{') {
            value->type = JsonValue::kObject;
            ++at_;
            skip();
            // The empty object is settled before the loop, so inside it a comma must be followed
            // by a name and {"a":1,} is refused.
            if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
            for (;;) {
                skip();
                if (at_ >= s_.size() || s_[at_] != '"') return fail("a member name missing");
                std::pair<std::string, JsonValue> member;
                if (!string(&member.first)) return false;
                skip();
                if (at_ >= s_.size() || s_[at_] != ':') return fail("a colon missing");
                ++at_;
                if (!parse(&member.second, depth + 1)) return false;
                value->members.push_back(std::move(member));
                skip();
                if (at_ < s_.size() && s_[at_] == ',') {
                    ++at_;
                    continue;
                }
                if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
                return fail("a comma or } missing");
            }
        }
        if (c == '[') {
            value->type = JsonValue::kArray;
            ++at_;
            skip();
            if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
            for (;;) {
                JsonValue item;
                if (!parse(&item, depth + 1)) return false;
                value->items.push_back(std::move(item));
                skip();
                if (at_ < s_.size() && s_[at_] == ',') {
                    ++at_;
                    continue;
                }
                if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
                return fail("a comma or ] missing");
            }
        }
        if (c == '"') {
            value->type = JsonValue::kString;
            return string(&value->text);
        }
        if (c == 't' || c == 'f') {
            value->type = JsonValue::kBool;
            value->flag = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            value->type = JsonValue::kNull;
            return literal("null");
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const char* begin = s_.c_str() + at_;
            char* end = nullptr;
            value->type = JsonValue::kNumber;
            value->number = strtod(begin, &end);
            // A lone minus leaves end at begin, and 1e999 overflows to infinity; both are refused.
            if (end == begin || !isfinite(value->number)) return fail("a bad number");
            at_ += static_cast<size_t>(end - begin);
            return true;
        }
        return fail("not JSON");
    }

    const std::string& s_;
    size_t at_ = 0;
    std::string error_;
};

}  // namespace

// The first of duplicate names wins. An absent name, or a parsed value that is not an object,
// gives the shared empty value, so value["a"]["b"] works even without "a".
const JsonValue& JsonValue::operator[](const char* key) const {
    static const JsonValue missing;
    for (const auto& member : members) {
        if (member.first == key) return member.second;
    }
    return missing;
}

// Below 1e15 a double holds whole numbers exactly. 3e2 passes, 3.5 does not; a caller narrowing to
// int must still check the range.
bool JsonValue::isInteger() const {
    return type == kNumber && floor(number) == number && fabs(number) < 1e15;
}

// The parser appends to members, items and text, so value must come in fresh; after a failure it
// may be partly filled.
bool parseJson(const std::string& text, JsonValue* value, std::string* error) {
    return Parser(text).document(value, error);
}

}  // namespace rec
