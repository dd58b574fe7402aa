// The probe's output while it runs, for tests that wait for what it wrote
// rather than sleep.
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

constexpr DWORD kBound = 20000;  // ms: what any wait of a test may take

inline bool eventually(const std::function<bool()>& condition, DWORD milliseconds = kBound) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(5)) {
        if (condition()) return true;
    }
    return condition();
}

// Closed, it fails every write and flush, which ends a live mode at once, as
// a pipe whose reader went away.
class LiveOutput : public std::streambuf {
public:
    std::string text() {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    bool has(const std::string& part) { return text().find(part) != std::string::npos; }
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }

protected:
    int overflow(int c) override {
        char one = traits_type::to_char_type(c);
        return xsputn(&one, 1) == 1 ? c : traits_type::eof();
    }
    int sync() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_ ? -1 : 0;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return 0;
        text_.append(s, size_t(n));
        return n;
    }

private:
    std::mutex mutex_;
    std::string text_;
    bool closed_ = false;
};

// Event lines without their time, and without the gap lines of a busy
// machine.
inline std::vector<std::string> eventLines(const std::string& out) {
    std::vector<std::string> events;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 11 && line[6] == '.' && line[10] == ' ' &&
            line.compare(11, 4, "gap ") != 0)
            events.push_back(line.substr(11));
    }
    return events;
}
