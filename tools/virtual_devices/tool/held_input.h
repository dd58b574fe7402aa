// The keys and mouse buttons held down in the Wine session, each with its
// owner, in a table every program of the session shares (a named file
// mapping). A process that presses enters what it presses before sending it;
// the session's holder (`hold`, which `install` starts) lets go of what an
// owner left down once that process has ended, however it ended (killed,
// crashed, its terminal closed), and of what `key down` and `mouse down`
// left to the session when the holder ends with `end`.
#pragma once

namespace vjoy {

enum class HeldKind : unsigned char {
    kKey,
    kMouseButton
};

class HeldInput {
public:
    // Opens the session's table, making it if this is the first; without it
    // (false) nothing is entered, and presses go unguarded.
    bool open();
    ~HeldInput();
    HeldInput() = default;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // Before pressing: owned by this process, or by the session (until `end`).
    void pressed(HeldKind kind, int code, bool bySession);
    // After letting go.
    void released(HeldKind kind, int code);
    // The holder: lets go of what ended owners left down, and with all of
    // what the session owns too.
    void releaseLeft(bool all);

private:
    struct Table;
    Table* table_ = nullptr;
    void* mapping_ = nullptr;
    void* lock_ = nullptr;
};

}  // namespace vjoy
