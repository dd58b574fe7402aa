#include "recording/line_fields.h"

#include <string.h>

namespace rec {

using nlohmann::json;

namespace {

// The library's message reads "[json.exception...] parse error at line 1,
// column N: what"; the line is the file's, the rest is kept.
std::string parseFault(const json::parse_error& e) {
    std::string what = e.what();
    size_t at = what.find(": ");
    what = at == std::string::npos ? what : what.substr(at + 2);
    // "syntax error while parsing value - invalid literal": the kind of
    // value parsed says nothing to whoever edits the file.
    size_t dash = what.find(" - ");
    if (what.compare(0, 13, "syntax error ") == 0 && dash != std::string::npos)
        what = what.substr(dash + 3);
    return "not JSON at column " + std::to_string(e.byte) + ": " + what;
}

}  // namespace

bool LineFields::parse(std::string_view line, std::string* why) {
    count_ = 0;
    object_ = false;
    if (!tree_.is_null()) {
        tree_ = nullptr;
        treeMembers_.clear();
    }
    // The full parser takes a NUL for the end of its input, so that what
    // follows would go unread.
    if (const void* nul = memchr(line.data(), '\0', line.size())) {
        size_t column = static_cast<size_t>(static_cast<const char*>(nul) - line.data()) + 1;
        *why = "not JSON at column " + std::to_string(column) + ": a NUL byte";
        return false;
    }
    if (readFlatLine(line, members_, &count_)) {
        object_ = true;
        return true;
    }
    count_ = 0;
    try {
        tree_ = json::parse(line.begin(), line.end());
    } catch (const json::parse_error& e) {
        *why = parseFault(e);
        return false;
    } catch (const json::exception& e) {
        // Out of range: a number beyond the double's ("number overflow
        // parsing '1e400'"), which the library tells apart from a parse error.
        std::string what = e.what();
        size_t quote = what.find('\'');
        std::string number = quote == std::string::npos ? std::string() : what.substr(quote);
        if (number.size() > 42) number.replace(40, std::string::npos, "...'");
        *why = "a number beyond a double's range" + (number.empty() ? "" : ": " + number);
        return false;
    }
    if (!tree_.is_object()) return true;
    object_ = true;
    for (auto member = tree_.begin(); member != tree_.end(); ++member) {
        const json& v = member.value();
        if (!v.is_number() && !v.is_string()) continue;  // nested(), or neither
        treeMembers_.emplace_back();
        FlatMember& m = treeMembers_.back();
        m.key = member.key();
        m.isNumber = v.is_number();
        m.number = m.isNumber ? v.get<double>() : 0;
        m.text =
            m.isNumber ? std::string_view() : std::string_view(v.get_ref<const std::string&>());
    }
    return true;
}

const FlatMember* LineFields::find(std::string_view key) const {
    const FlatMember* begin = tree_.is_null() ? members_ : treeMembers_.data();
    const FlatMember* end = begin + (tree_.is_null() ? count_ : treeMembers_.size());
    // The last of a key given twice, as the full parser keeps it.
    for (const FlatMember* m = end; m != begin;) {
        --m;
        // Most keys differ in their length or first letter.
        if (m->key.size() == key.size() && (key.empty() || m->key[0] == key[0]) && m->key == key)
            return m;
    }
    return nullptr;
}

bool LineFields::isString(std::string_view key) const {
    const FlatMember* m = find(key);
    return m != nullptr && !m->isNumber;
}

bool LineFields::isNumber(std::string_view key) const {
    const FlatMember* m = find(key);
    return m != nullptr && m->isNumber;
}

double LineFields::number(std::string_view key) const {
    const FlatMember* m = find(key);
    return m != nullptr && m->isNumber ? m->number : 0;
}

bool LineFields::number(std::string_view key, double* value) const {
    const FlatMember* m = find(key);
    if (m == nullptr || !m->isNumber) return false;
    *value = m->number;
    return true;
}

std::string_view LineFields::text(std::string_view key) const {
    const FlatMember* m = find(key);
    return m != nullptr && !m->isNumber ? m->text : std::string_view();
}

const json& LineFields::nested(std::string_view key) const {
    static const json missing;
    if (tree_.is_null()) return missing;
    auto found = tree_.find(std::string(key));
    return found == tree_.end() ? missing : *found;
}

}  // namespace rec
