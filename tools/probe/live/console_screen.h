// The live view's screen when stdout is a console: frames are written into
// the console window through the screen-buffer API, which Wine's console
// translates for a Unix terminal (it does not interpret escape sequences a
// program writes), and keys are read as console input records.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ScreenSize {
    int width, height;
};

enum class ViewKey {
    none,
    quit,
    next,
    previous
};

// What the key presses among count console input records mean to the view,
// in order; other records and keys are left out.
std::vector<ViewKey> viewKeys(const INPUT_RECORD* records, DWORD count);

class ConsoleScreen {
public:
    // Whether stdout is a console screen buffer.
    static bool attached();

    // Takes keys one at a time; the destructor gives the input mode back.
    // Output after it continues below the last frame.
    ConsoleScreen();
    ~ConsoleScreen();
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    ScreenSize size() const;
    // Draws lines from the window's top; only rows that changed are written.
    void draw(const std::vector<std::string>& lines);
    // Waits up to milliseconds for keys that mean something to the view;
    // returns every such key of the input read, in the order typed.
    std::vector<ViewKey> waitKeys(DWORD milliseconds);

private:
    HANDLE out_, in_;
    DWORD inputMode_ = 0;
    bool inputConsole_ = false;
    SMALL_RECT window_ = {};
    std::vector<std::string> shown_;  // what each window row holds now
    SHORT parkedRow_ = -1;
};
