#include "injected_input.h"

#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <ctype.h>
#include <dinput.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "readers/key_map.h"
#include "voveved.h"

namespace vjoy {

namespace {

bool send(INPUT input) {
    return SendInput(1, &input, sizeof input) == 1;
}

INPUT mouseInput(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.mouseData = data;
    input.mi.dwFlags = flags;
    return input;
}

// The pointer acceleration Wine applies to a step along one axis.
struct Acceleration {
    int threshold1 = 6, threshold2 = 10, level = 1;

    int factor(int step) const {
        int size = abs(step);
        return level >= 2 && size > threshold2 ? 4 : level >= 1 && size > threshold1 ? 2 : 1;
    }
    // The largest step moved as sent: without acceleration, one small enough
    // to find room for on any screen.
    int plain() const {
        if (level == 0) return 100;
        return threshold1 > 1 ? threshold1 : 1;
    }
    // The step to send, along one axis, to move as much of left as one step
    // can within room: the largest that the acceleration brings to no more.
    int step(int left, int room) const {
        int want = abs(left) < room ? abs(left) : room;
        int s = want;
        if (level >= 2 && want / 4 > threshold2)
            s = want / 4;
        else if (level >= 1 && want / 2 > threshold1)
            s = want / 2 < threshold2 || level < 2 ? want / 2 : threshold2;
        else if (want > plain())
            s = plain();
        return left < 0 ? -s : s;
    }
};

// Brings the cursor back to the screen's centre when a step of dx, dy from
// where it stands would end outside the screen, where it would stop.
void makeRoomFor(int dx, int dy) {
    POINT at;
    if (!GetCursorPos(&at)) return;
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (at.x + dx >= 0 && at.x + dx < width && at.y + dy >= 0 && at.y + dy < height) return;
    SetCursorPos(width / 2, height / 2);
}

Acceleration acceleration() {
    int accel[3] = {};
    Acceleration a;
    if (SystemParametersInfoW(SPI_GETMOUSE, 0, accel, 0)) {
        a.threshold1 = accel[0];
        a.threshold2 = accel[1];
        a.level = accel[2];
    }
    return a;
}

}  // namespace

int keyPosition(const char* text) {
    if (text == nullptr || *text == 0) return -1;
    // A number is a position; the digit keys' names are their positions too.
    bool digits = true;
    for (const char* c = text; *c; ++c) digits = digits && isdigit(static_cast<unsigned char>(*c));
    if (digits) {
        if (strlen(text) > 3) return -1;
        int position = static_cast<int>(strtol(text, nullptr, 10));
        return position < kKeyCount ? position : -1;
    }
    for (int position = 0; position < kKeyCount; ++position) {
        if (_stricmp(vovevedKeyName(position), text) == 0) return position;
    }
    return -1;
}

bool sendKey(int position, bool down) {
    if (position < 0 || position >= kKeyCount) return false;
    uint8_t dik = kKeyMap[position];
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = dik & 0x7F;
    input.ki.dwFlags = KEYEVENTF_SCANCODE | (dik & 0x80 ? KEYEVENTF_EXTENDEDKEY : 0) |
                       (down ? 0 : KEYEVENTF_KEYUP);
    // Wine's DirectInput keyboard takes these four by their virtual key, the
    // rest by the scan code.
    switch (dik) {
        case DIK_RSHIFT:
            input.ki.wVk = VK_RSHIFT;
            input.ki.dwFlags |=
                KEYEVENTF_EXTENDEDKEY;  // a plain shift key would be taken as the left one
            break;
        case DIK_PAUSE:
            input.ki.wVk = VK_PAUSE;
            break;
        case DIK_NUMLOCK:
            input.ki.wVk = VK_NUMLOCK;
            break;
        case DIK_SUBTRACT:
            input.ki.wVk = VK_SUBTRACT;
            break;
        default:
            break;
    }
    return send(input);
}

bool sendMotion(int dx, int dy, const std::atomic<bool>* stop) {
    Acceleration a = acceleration();
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // Long motion one axis at a time, so that the acceleration of one axis's
    // step never depends on the other's.
    for (int* axis : {&dx, &dy}) {
        int room = (axis == &dx ? width : height) / 2 - 1;
        while (abs(*axis) > a.plain()) {
            if (stop != nullptr && *stop) return false;
            int s = a.step(*axis, room > a.plain() ? room : a.plain());
            int moved = s * a.factor(s);
            int x = axis == &dx ? moved : 0, y = axis == &dy ? moved : 0;
            makeRoomFor(x, y);
            if (!send(mouseInput(MOUSEEVENTF_MOVE, axis == &dx ? s : 0, axis == &dy ? s : 0)))
                return false;
            *axis -= moved;
        }
    }
    if (dx == 0 && dy == 0) return true;
    makeRoomFor(dx, dy);
    return send(mouseInput(MOUSEEVENTF_MOVE, dx, dy));
}

bool sendMouseButton(int button, bool down) {
    switch (button) {
        case 0:
            return send(mouseInput(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP));
        case 1:
            return send(mouseInput(down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP));
        case 2:
            return send(mouseInput(down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP));
        case 3:
            return send(mouseInput(down ? MOUSEEVENTF_XDOWN : MOUSEEVENTF_XUP, 0, 0, XBUTTON1));
        default:
            return false;
    }
}

bool sendWheel(int delta) {
    return send(mouseInput(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(delta)));
}

}  // namespace vjoy
