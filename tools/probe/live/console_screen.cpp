/*
 * Draws text frames into the visible part of the console and turns key presses into the view's few
 * commands. Drawing keeps a copy of what each row shows and writes just the rows that differ, so a
 * moved or resized window has to throw that copy away. Waiting for keys also paces the caller:
 * when input is no console, it sleeps for the same time instead.
 */
#include "live/console_screen.h"

#include <algorithm>

namespace {

SMALL_RECT windowOf(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) {
        // Both edges belong to the window, so this fallback is 80 columns by 24 rows.
        return SMALL_RECT{0, 0, 79, 23};
    }
    return info.srWindow;
}

ViewKey meaning(const KEY_EVENT_RECORD& key) {
    bool shift = (key.dwControlKeyState & SHIFT_PRESSED) != 0;
    switch (key.wVirtualKeyCode) {
        case VK_ESCAPE:
            return ViewKey::quit;
        case VK_TAB:
            return shift ? ViewKey::previous : ViewKey::next;
        case VK_RIGHT:
        case VK_DOWN:
        case VK_NEXT:
            return ViewKey::next;
        case VK_LEFT:
        case VK_UP:
        case VK_PRIOR:
            return ViewKey::previous;
    }
    // A terminal's keys may come without a virtual key code, as characters.
    switch (key.uChar.UnicodeChar) {
        case L'q':
        case L'Q':
        case 27:
            return ViewKey::quit;
        case L'\t':
        case L'n':
            return ViewKey::next;
        case L'p':
            return ViewKey::previous;
    }
    return ViewKey::none;
}

}  // namespace

std::vector<ViewKey> viewKeys(const INPUT_RECORD* records, DWORD count) {
    std::vector<ViewKey> keys;
    for (DWORD i = 0; i < count; ++i) {
        // The release of a key is skipped, so that one press does not count twice.
        if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) {
            ViewKey key = meaning(records[i].Event.KeyEvent);
            if (key != ViewKey::none) {
                keys.push_back(key);
            }
        }
    }
    return keys;
}

bool ConsoleScreen::attached() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    return GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0;
}

ConsoleScreen::ConsoleScreen()
    : out_(GetStdHandle(STD_OUTPUT_HANDLE)), in_(GetStdHandle(STD_INPUT_HANDLE)) {
    // Fails when input is redirected to a file or a pipe; the mode is then left alone and waitKeys
    // just sleeps.
    inputConsole_ = GetConsoleMode(in_, &inputMode_) != 0;
    if (inputConsole_) {
        // Keys one at a time, no echo; Ctrl+C still raises its event.
        SetConsoleMode(in_, ENABLE_PROCESSED_INPUT);
        FlushConsoleInputBuffer(in_);
    }
}

ConsoleScreen::~ConsoleScreen() {
    if (inputConsole_) {
        SetConsoleMode(in_, inputMode_);
    }
}

ScreenSize ConsoleScreen::size() const {
    SMALL_RECT window = windowOf(out_);
    return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
}

void ConsoleScreen::draw(const std::vector<std::string>& lines) {
    SMALL_RECT window = windowOf(out_);
    int width = window.Right - window.Left + 1, height = window.Bottom - window.Top + 1;
    // A new screen's window_ is all zeros, so an 80 by 24 window differs from it and shown_ gets
    // its 24 rows before the loop indexes them.
    if (window.Left != window_.Left || window.Top != window_.Top || window.Right != window_.Right ||
        window.Bottom != window_.Bottom) {
        window_ = window;
        shown_.assign(height, std::string(1, '\n'));  // differs from every line drawn
    }
    std::vector<CHAR_INFO> row(width);
    for (int y = 0; y < height; ++y) {
        const std::string empty;
        // Rows past the last line are drawn as blanks, which erases what a longer frame left
        // there.
        const std::string& line = y < static_cast<int>(lines.size()) ? lines[y] : empty;
        if (line == shown_[y]) {
            continue;
        }
        for (int x = 0; x < width; ++x) {
            // One byte fills one cell, and what goes beyond the width is cut off.
            row[x].Char.UnicodeChar =
                x < static_cast<int>(line.size()) ? static_cast<unsigned char>(line[x]) : L' ';
            row[x].Attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
        }
        SMALL_RECT target = {window.Left, static_cast<SHORT>(window.Top + y), window.Right,
                             static_cast<SHORT>(window.Top + y)};
        WriteConsoleOutputW(out_, row.data(), COORD{static_cast<SHORT>(width), 1}, COORD{0, 0},
                            &target);
        shown_[y] = line;
    }
    // The cursor stays visible, parked below the frame, so that there is
    // nothing to give back even when the process is killed outright.
    SHORT below =
        static_cast<SHORT>(window.Top + std::min(static_cast<int>(lines.size()), height - 1));
    if (below != parkedRow_) {
        SetConsoleCursorPosition(out_, COORD{window.Left, below});
        parkedRow_ = below;
    }
}

std::vector<ViewKey> ConsoleScreen::waitKeys(DWORD milliseconds) {
    if (!inputConsole_) {
        Sleep(milliseconds);
        return {};
    }
    // The unsigned difference of two tick counts stays right when the counter wraps to 0.
    DWORD start = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - start;
        // The time left shrinks with each round, so input that means nothing to the view does not
        // prolong the wait.
        if (spent >= milliseconds ||
            WaitForSingleObject(in_, milliseconds - spent) != WAIT_OBJECT_0) {
            return {};
        }
        INPUT_RECORD records[16];
        DWORD count = 0;
        if (!ReadConsoleInputW(in_, records, 16, &count)) {
            // Sleeps out the rest, so that a caller looping on this does not spin when the input
            // cannot be read.
            Sleep(milliseconds - spent);
            return {};
        }
        std::vector<ViewKey> keys = viewKeys(records, count);
        if (!keys.empty()) {
            return keys;
        }
    }
}
