/*
 * Turns key, motion, button and wheel requests into INPUT records and hands them to SendInput one
 * at a time. An unknown key position or button returns false with nothing sent; otherwise the
 * result tells whether SendInput took the event. Motion may need several events, with the stop
 * flag and the cursor's room checked before each. Nothing is remembered between calls, so a press
 * stays down until a matching release is sent.
 */
#include "injected_input.h"

#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
// Must follow windows.h.
#include <dinput.h>
#include <stdlib.h>
#include <string.h>

#include "motion_steps.h"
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

// Brings the cursor back to the screen's centre when a step of dx, dy from
// where it stands would end outside the screen, where it would stop.
void makeRoomFor(int dx, int dy) {
    POINT at;
    if (!GetCursorPos(&at)) return;
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 1920 wide, a step of 30 from x = 1900 would end at 1930, so the cursor goes to
    // 960 first.
    if (at.x + dx >= 0 && at.x + dx < width && at.y + dy >= 0 && at.y + dy < height) return;
    SetCursorPos(width / 2, height / 2);
}

Acceleration acceleration() {
    int accel[3] = {};
    Acceleration a;
    // If the settings can't be read, the defaults of Acceleration stand: thresholds 6 and 10,
    // level 1.
    if (SystemParametersInfoW(SPI_GETMOUSE, 0, accel, 0)) {
        a.threshold1 = accel[0];
        a.threshold2 = accel[1];
        a.level = accel[2];
    }
    return a;
}

}  // namespace

bool sendKey(int position, bool down) {
    if (position < 0 || position >= kKeyCount) return false;
    uint8_t dik = kKeyMap[position];
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    // Bit 7 of a DIK code marks an extended key and is no part of the scan code: DIK_RIGHT, 0xCD,
    // goes as 0x4D with the extended flag.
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
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    for (const MotionStep& step : motionSteps(dx, dy, acceleration(), width, height)) {
        // Steps already sent are not taken back, so false can mean that part of the motion was
        // made.
        if (stop != nullptr && *stop) return false;
        // Room is measured by the accelerated distance, since that is how far the cursor travels.
        makeRoomFor(step.movedX, step.movedY);
        if (!send(mouseInput(MOUSEEVENTF_MOVE, step.sentX, step.sentY))) return false;
    }
    return true;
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
    // A negative delta keeps its bits in the unsigned field: -120 goes as 0xFFFFFF88.
    return send(mouseInput(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(delta)));
}

}  // namespace vjoy
