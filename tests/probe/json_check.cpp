/*
 * Parses text by recursive descent, with one cursor moving forward through it and each method
 * leaving the cursor just past what it consumed. parseJson runs a Reader, whose parse picks a
 * method by the first character; object and array call parse again for their contents. A failure
 * returns false through every level, and its first message is joined with the cursor's offset. The
 * lookups at the end read the finished tree.
 */
#include "json_check.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Lookups that find nothing return a reference to this, so chained lookups such as value["a"]["b"]
// work even when "a" is absent.
const Json kNoValue;

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    bool document(Json* value) {
        skipSpace();
        if (!parse(value, 0)) return false;
        skipSpace();
        return at_ == text_.size() || fail("text after the value");
    }
    // The offset is where reading stopped, which can be just past the offending character, as
    // string() advances before it checks.
    std::string error() const { return error_ + " at offset " + std::to_string(at_); }

private:
    // Bounds the recursion: the outermost value has depth 0, and a value at depth 65 is refused.
    static constexpr int kMaxDepth = 64;

    // Keeps the first message and returns false, so callers can report and leave in one statement.
    bool fail(const char* what) {
        if (error_.empty()) error_ = what;
        return false;
    }
    // Consumes the closing bracket of a container.
    bool step() {
        ++at_;
        return true;
    }
    bool more() const { return at_ < text_.size(); }
    // Gives '\0' at the end, so callers can compare without a bounds check of their own.
    char peek() const { return more() ? text_[at_] : '\0'; }
    void skipSpace() {
        while (more() && strchr(" \t\r\n", text_[at_]) != nullptr) ++at_;
    }
    bool literal(const char* word) {
        size_t length = strlen(word);
        // compare shortens the range at the end of the text, so a cut-off "tru" is unequal rather
        // than read out of bounds.
        if (text_.compare(at_, length, word) != 0) return fail("unknown literal");
        at_ += length;
        return true;
    }

    // Expects a freshly constructed value: the false case relies on flag's default, and containers
    // append to what is there.
    bool parse(Json* value, int depth) {
        if (depth > kMaxDepth) return fail("nested too deeply");
        switch (peek()) {
            case '{':
                return object(value, depth);
            case '[':
                return array(value, depth);
            case '"':
                value->type = Json::kString;
                return string(&value->text);
            case 't':
                value->type = Json::kBool;
                value->flag = true;
                return literal("true");
            case 'f':
                value->type = Json::kBool;
                return literal("false");
            case 'n':
                value->type = Json::kNull;
                return literal("null");
            default:
                return number(value);
        }
    }

    bool object(Json* value, int depth) {
        value->type = Json::kObject;
        ++at_;
        skipSpace();
        // Emptiness is tested only here, so after a comma a name must follow and {"a":1,} fails.
        if (peek() == '}') return step();
        for (;;) {
            std::pair<std::string, Json> member;
            skipSpace();
            if (peek() != '"') return fail("expected a member name");
            if (!string(&member.first)) return false;
            skipSpace();
            if (peek() != ':') return fail("expected ':'");
            ++at_;
            skipSpace();
            if (!parse(&member.second, depth + 1)) return false;
            // Duplicate names are all kept, in order; lookup by name finds the first.
            value->members.push_back(std::move(member));
            skipSpace();
            if (peek() == '}') return step();
            if (peek() != ',') return fail("expected ',' or '}'");
            ++at_;
        }
    }

    bool array(Json* value, int depth) {
        value->type = Json::kArray;
        ++at_;
        skipSpace();
        // As in object, only an empty array may close here; in [1,] the bracket reaches number()
        // and fails.
        if (peek() == ']') return step();
        for (;;) {
            Json item;
            skipSpace();
            if (!parse(&item, depth + 1)) return false;
            value->items.push_back(std::move(item));
            skipSpace();
            if (peek() == ']') return step();
            if (peek() != ',') return fail("expected ',' or ']'");
            ++at_;
        }
    }

    bool string(std::string* out) {
        ++at_;
        while (more()) {
            // Unsigned, so that bytes from 0x80 up do not count as control characters below.
            unsigned char c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return true;
            if (c < 0x20) return fail("raw control character in a string");
            if (c != '\\') {
                *out += static_cast<char>(c);
                continue;
            }
            if (!more()) break;
            char e = text_[at_++];
            static const char kEscapes[] = "\"\\/bfnrt";
            static const char kDecoded[] = "\"\\/\b\f\n\r\t";
            // The two tables run in parallel: 'n' is at index 5 in both. The test for '\0' is
            // needed because strchr would match the terminator.
            const char* simple = e != '\0' ? strchr(kEscapes, e) : nullptr;
            if (simple != nullptr) {
                *out += kDecoded[simple - kEscapes];
            } else if (e == 'u') {
                if (!unicode(out)) return false;
            } else {
                return fail("unknown escape");
            }
        }
        return fail("unterminated string");
    }

    bool unicode(std::string* out) {
        if (at_ + 4 > text_.size()) return fail("short \\u escape");
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            char h = text_[at_++];
            const char* digits = "0123456789abcdef0123456789ABCDEF";
            const char* d = h != '\0' ? strchr(digits, h) : nullptr;
            if (d == nullptr) return fail("bad hex digit in \\u escape");
            // Both digit cases share one table: 'A' is at index 26, and 26 % 16 is 10.
            code = code * 16 + static_cast<unsigned>((d - digits) % 16);
        }
        // From 0x100 up the code becomes UTF-8: 0x20AC gives the bytes E2 82 AC.
        if (code < 0x100) {
            *out += static_cast<char>(code);
        } else if (code < 0x800) {
            *out += static_cast<char>(0xC0 | (code >> 6));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *out += static_cast<char>(0xE0 | (code >> 12));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        }
        return true;
    }

    // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number(Json* value) {
        size_t start = at_;
        auto digits = [&] {
            size_t from = at_;
            while (more() && peek() >= '0' && peek() <= '9') ++at_;
            return at_ > from;
        };
        if (peek() == '-') ++at_;
        // A leading zero stands alone: in 01 the number ends after the 0, and the caller rejects
        // the 1.
        if (peek() == '0') {
            ++at_;
        } else if (!digits()) {
            return fail("expected a value");
        }
        if (peek() == '.') {
            ++at_;
            if (!digits()) return fail("expected digits after '.'");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (!digits()) return fail("expected exponent digits");
        }
        value->type = Json::kNumber;
        // The grammar is checked first because strtod alone would also accept forms such as
        // hexadecimal or inf.
        value->number = strtod(text_.substr(start, at_ - start).c_str(), nullptr);
        return true;
    }

    // Not a copy: the text must outlive the reader.
    const std::string& text_;
    size_t at_ = 0;
    std::string error_;
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
    for (const auto& member : members) {
        if (member.first == key) return member.second;
    }
    return kNoValue;
}

const Json& Json::operator[](size_t index) const {
    return index < items.size() ? items[index] : kNoValue;
}

// On failure value may hold the part read so far; error is written only then.
bool parseJson(const std::string& text, Json* value, std::string* error) {
    Reader reader(text);
    if (reader.document(value)) return true;
    *error = reader.error();
    return false;
}
