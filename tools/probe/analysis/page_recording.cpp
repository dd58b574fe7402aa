#include "analysis/page_recording.h"

#include <fstream>

#include "recording/recording.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

// A page's block is already written as it must be: its lines are copied
// as they are.
bool copyBlockOfPage(std::istream& in, std::ostream& out) {
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inside) {
            inside = line == rec::kPageRecordingBegin;
            continue;
        }
        if (line == rec::kPageRecordingEnd) return true;
        out << line << "\n";
    }
    return false;
}

// Each "</" as "<\/", a '<' at a chunk's end held until the next shows
// what follows it.
bool copyEscaped(std::istream& in, std::ostream& out) {
    char buffer[kChunk];
    bool held = false;  // a '<' ended the last chunk
    char last = '\n';
    while (in) {
        in.read(buffer, sizeof buffer);
        size_t n = static_cast<size_t>(in.gcount());
        if (n == 0) break;
        size_t from = 0;
        if (held) {
            out << (buffer[0] == '/' ? "<\\" : "<");
            held = false;
        }
        for (size_t i = 0; i < n; ++i) {
            if (buffer[i] != '<') continue;
            if (i + 1 == n) {
                out.write(buffer + from, static_cast<std::streamsize>(i - from));
                from = n;
                held = true;
            } else if (buffer[i + 1] == '/') {
                out.write(buffer + from, static_cast<std::streamsize>(i + 1 - from));
                out << "\\";
                from = i + 1;
            }
        }
        out.write(buffer + from, static_cast<std::streamsize>(n - from));
        last = buffer[n - 1];
    }
    if (held) out << "<";
    if (in.bad()) return false;
    // The end line on a line of its own, even after a last line that had
    // no newline.
    if (last != '\n') out << "\n";
    return true;
}

}  // namespace

bool writePageRecording(const std::string& path, std::ostream& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out << rec::kPageRecordingBegin << "\n";
    // A recording's lines are JSON objects; a page starts with its doctype.
    bool page = in.peek() == '<';
    if (!(page ? copyBlockOfPage(in, out) : copyEscaped(in, out))) return false;
    out << rec::kPageRecordingEnd << "\n";
    return true;
}
