// The shipped probe started as a child process, its output going to a file
// that the test reads while the probe runs.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The probe running in the background with its output in a file, while the
// test feeds its devices.
class BackgroundProbe {
public:
    explicit BackgroundProbe(const std::string& args, const char* output = "probe-events.out")
        : output_(output) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        file_ = CreateFileA(output_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = file_;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        std::string line = "voveved-probe.exe " + args;
        std::vector<char> mutableLine(line.begin(), line.end());
        mutableLine.push_back('\0');
        started_ = CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process_) != 0;
    }
    ~BackgroundProbe() {
        if (started_) {
            TerminateProcess(process_.hProcess, 99);
            finish();
        }
        CloseHandle(file_);
    }

    std::string output() const {
        std::ifstream in(output_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits until the output holds text, for up to ten seconds.
    bool waitFor(const std::string& text, DWORD milliseconds = 10000) const {
        for (DWORD start = GetTickCount(); GetTickCount() - start < milliseconds; Sleep(5)) {
            if (output().find(text) != std::string::npos) return true;
        }
        return false;
    }
    int finish() {
        WaitForSingleObject(process_.hProcess, 20000);
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        started_ = false;
        return static_cast<int>(code);
    }
    bool started() const { return started_; }

private:
    const char* output_;
    HANDLE file_;
    PROCESS_INFORMATION process_ = {};
    bool started_ = false;
};
