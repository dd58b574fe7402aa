// fault_child.exe COMMAND...: runs COMMAND, and when a line (or the end)
// comes on standard input, makes it crash as a program does: a thread of its
// own that jumps to address 1 and dies of an access violation no handler
// takes. Prints the child's exit code, and exits 0 once the child is gone
// (1 when the child could not be started or faulted).
#include <windows.h>
#include <stdio.h>

#include <string>

int main() {
    // The command line past this program's own name, as it was given.
    const wchar_t* line = GetCommandLineW();
    bool quoted = *line == L'"';
    for (++line; *line && (quoted ? *line != L'"' : *line != L' '); ++line) {
    }
    if (*line == L'"') ++line;
    while (*line == L' ') ++line;
    std::wstring command = line;
    if (command.empty()) {
        fputs("usage: fault_child.exe COMMAND...\n", stderr);
        return 1;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
        fprintf(stderr, "fault_child: cannot start the command, error %lu\n", GetLastError());
        return 1;
    }
    char go[16];
    DWORD got = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), go, sizeof go, &got, nullptr);
    HANDLE thread =
        CreateRemoteThread(child.hProcess, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(1),
                           nullptr, 0, nullptr);
    if (thread == nullptr) {
        fprintf(stderr, "fault_child: cannot start a thread in the command, error %lu\n",
                GetLastError());
        TerminateProcess(child.hProcess, 1);
        return 1;
    }
    CloseHandle(thread);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    printf("fault_child: the command ended with 0x%08lX\n", code);
    return 0;
}
