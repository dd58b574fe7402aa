/*
 * Keeps a table, shared by the processes of a Wine session, of the keys and mouse buttons sent
 * down and who answers for each. A press enters its owner and a release clears the entry. A sweep
 * sends the up for entries whose process has ended, and on request for the session's own. One
 * named mutex guards each read and write of the table, and open() must come first: without it the
 * other methods do nothing.
 */
#include "held_input.h"

#include <windows.h>

#include "injected_input.h"

namespace vjoy {

namespace {

// Named objects live in the Wine session, as the input does.
const wchar_t kMappingName[] = L"voveved-virtual-devices-held-input";
const wchar_t kLockName[] = L"voveved-virtual-devices-held-input-lock";
constexpr int kEntries = 256;

// A process by its id and start time: ids are reused.
struct Owner {
    DWORD pid;
    FILETIME started;
};

bool startTime(HANDLE process, FILETIME* started) {
    FILETIME exited, kernel, user;
    return GetProcessTimes(process, started, &exited, &kernel, &user) != 0;
}

// A process that cannot be opened counts as ended. One that has exited can still be opened while
// somebody keeps a handle to it, hence the wait; a different start time means the id now belongs
// to another process.
bool ended(const Owner& owner) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, owner.pid);
    if (process == nullptr) return true;
    FILETIME started;
    bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0 || !startTime(process, &started) ||
                CompareFileTime(&started, &owner.started) != 0;
    CloseHandle(process);
    return gone;
}

void letGo(HeldKind kind, int code) {
    if (kind == HeldKind::kKey)
        sendKey(code, false);
    else
        sendMouseButton(code, false);
}

}  // namespace

struct HeldInput::Table {
    struct Entry {
        Owner owner;  // pid 0: the session's
        HeldKind kind;
        unsigned char code;
        bool used;
    } entries[kEntries];
};

bool HeldInput::open() {
    // The first opener gets zeroed memory, so every entry starts unused; later ones get the same
    // table. It lasts only while some process keeps it open.
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Table),
                                  kMappingName);
    lock_ = CreateMutexW(nullptr, FALSE, kLockName);
    if (mapping_ != nullptr)
        table_ = static_cast<Table*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(Table)));
    return table_ != nullptr && lock_ != nullptr;
}

HeldInput::~HeldInput() {
    if (table_ != nullptr) UnmapViewOfFile(table_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
    if (lock_ != nullptr) CloseHandle(lock_);
}

void HeldInput::pressed(HeldKind kind, int code, bool bySession) {
    if (table_ == nullptr || lock_ == nullptr) return;
    Owner owner = {};
    if (!bySession) {
        owner.pid = GetCurrentProcessId();
        startTime(GetCurrentProcess(), &owner.started);
    }
    WaitForSingleObject(lock_, INFINITE);
    Table::Entry* free = nullptr;
    for (Table::Entry& e : table_->entries) {
        if (e.used && e.kind == kind && e.code == code) {
            free = &e;  // held already: the latest owner lets go
            break;
        }
        if (!e.used && free == nullptr) free = &e;
    }
    // With all 256 entries in use, the press goes unrecorded.
    if (free != nullptr) *free = {owner, kind, static_cast<unsigned char>(code), true};
    ReleaseMutex(lock_);
}

void HeldInput::released(HeldKind kind, int code) {
    if (table_ == nullptr || lock_ == nullptr) return;
    WaitForSingleObject(lock_, INFINITE);
    for (Table::Entry& e : table_->entries) {
        if (e.used && e.kind == kind && e.code == code) e.used = false;
    }
    ReleaseMutex(lock_);
}

void HeldInput::releaseLeft(bool all) {
    if (table_ == nullptr || lock_ == nullptr) return;
    WaitForSingleObject(lock_, INFINITE);
    for (Table::Entry& e : table_->entries) {
        // Even with `all`, an entry whose process still runs stays.
        if (!e.used || !(e.owner.pid == 0 ? all : ended(e.owner))) continue;
        // Sent under the lock, so a new press of the same key cannot be entered and then wiped
        // below.
        letGo(e.kind, e.code);
        e.used = false;
    }
    ReleaseMutex(lock_);
}

}  // namespace vjoy
