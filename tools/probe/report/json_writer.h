// A small streaming JSON writer: indented documents for the report, or one
// value per line for the event stream.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

#include "voveved.h"

class JsonWriter {
public:
    // compact: no line breaks inside a value, one value per line.
    explicit JsonWriter(std::ostream& out, bool compact = false) : out_(out), compact_(compact) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(const char* name);
    void value(int64_t number);
    void value(bool flag);
    void value(const char* text);  // null when text is null
    void value(double number);     // fixed, three decimals
    void null();
    // Bytes outside printable ASCII become \u00XX, the byte read as Latin-1,
    // since the library does not know the encoding of a name.
    void bytes(const char* data, size_t length);

    // Numbers on one line.
    template <typename T, size_t N>
    void numbers(const T (&values)[N], size_t count = N) {
        beginInline();
        for (size_t i = 0; i < count; ++i) {
            out_ << (i == 0 ? "" : ", ") << static_cast<int64_t>(values[i]);
        }
        out_ << "]";
    }

    void field(const char* name, int64_t number) {
        key(name);
        value(number);
    }
    void field(const char* name, const char* text) {
        key(name);
        value(text);
    }
    // "status" and "statusName" (null for a code voveved.h does not name).
    void status(InputStatus code);
    // {"status": ..., "statusName": ...} under name.
    void result(const char* name, InputStatus code);
    // {"x": ..., "y": ...} under name: the one form of a point or a motion.
    void point(const char* name, int64_t x, int64_t y);

private:
    void open(char bracket);
    void close(char bracket);
    void separate();
    void beginInline();
    void newline();
    void string(const char* data, size_t length);

    std::ostream& out_;
    bool compact_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool afterKey_ = false;
};
