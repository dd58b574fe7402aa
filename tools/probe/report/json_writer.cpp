/*
 * Writes JSON straight to the stream as the calls come in, keeping no copy of the document. Keys
 * and values first pass separate(), which decides on commas and line breaks from first_, one flag
 * per open container, and afterKey_. Callers must pair each begin with its end and put a key
 * before each value in an object, as nothing here checks that.
 */
#include "report/json_writer.h"

#include <stdio.h>
#include <string.h>

void JsonWriter::key(const char* name) {
    separate();
    string(name, strlen(name));
    out_ << (compact_ ? ":" : ": ");
    afterKey_ = true;
}

void JsonWriter::value(int64_t number) {
    separate();
    out_ << number;
}

void JsonWriter::value(bool flag) {
    separate();
    out_ << (flag ? "true" : "false");
}

void JsonWriter::value(const char* text) {
    separate();
    if (text == nullptr) {
        out_ << "null";
    } else {
        string(text, strlen(text));
    }
}

void JsonWriter::value(double number) {
    separate();
    char text[32];
    snprintf(text, sizeof text, "%.3f", number);
    out_ << text;
}

void JsonWriter::null() {
    separate();
    out_ << "null";
}

void JsonWriter::bytes(const char* data, size_t length) {
    separate();
    string(data, length);
}

void JsonWriter::status(InputStatus code) {
    field("status", code);
    field("statusName", vovevedStatusName(code));
}

void JsonWriter::result(const char* name, InputStatus code) {
    key(name);
    beginObject();
    status(code);
    endObject();
}

void JsonWriter::point(const char* name, int64_t x, int64_t y) {
    key(name);
    // Uses up the flag that key() set; without this the next key would be written with no comma
    // before it.
    separate();
    // Written as any object on the line: compact keys take no space.
    const char* colon = compact_ ? "\":" : "\": ";
    out_ << "{\"x" << colon << x << ", \"y" << colon << y << "}";
}

void JsonWriter::open(char bracket) {
    separate();
    out_ << bracket;
    first_.push_back(true);
}

void JsonWriter::close(char bracket) {
    // The flag is popped before the line break, so the bracket lines up with the parent's level.
    // An empty container closes on the same line, as {}.
    bool empty = first_.back();
    first_.pop_back();
    if (!empty) {
        newline();
    }
    out_ << bracket;
    if (first_.empty()) {
        out_ << "\n";
    }
}

// Before a value or key: the comma and line break, unless a key's value.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (first_.empty()) {
        return;
    }
    if (!first_.back()) {
        out_ << (compact_ ? ", " : ",");
    }
    first_.back() = false;
    newline();
}

// Does not push onto first_, so numbers() writes the closing bracket itself; endArray would pop
// the parent's flag.
void JsonWriter::beginInline() {
    separate();
    out_ << "[";
}

void JsonWriter::newline() {
    if (!compact_) {
        out_ << "\n" << std::string(2 * first_.size(), ' ');
    }
}

void JsonWriter::string(const char* data, size_t length) {
    out_ << '"';
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(data[i]);
        if (byte == '"' || byte == '\\') {
            out_ << '\\' << static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            out_ << static_cast<char>(byte);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out_ << escaped;
        }
    }
    out_ << '"';
}
