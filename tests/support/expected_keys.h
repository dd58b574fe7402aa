// What the tests expect of each key position of getKeyboardState's array,
// written here and not taken from the header's list, so that a wrong row
// there shows: the constant, the name vovevedKeyName gives, and the
// DirectInput key code whose state byte the position reports. Row i is
// position i.
#pragma once

#include <stdint.h>

#define DIRECTINPUT_VERSION 0x0700
#include <dinput.h>

#include "voveved.h"

struct ExpectedKey {
    int constant;
    const char* name;
    uint8_t code;
};

// A table, laid out by hand.
// clang-format off
#define KEY(name, dik) {kKey##name, #name, DIK_##dik}
inline constexpr ExpectedKey kExpectedKeys[] = {
    KEY(0, 0), KEY(1, 1), KEY(2, 2), KEY(3, 3), KEY(4, 4), KEY(5, 5), KEY(6, 6), KEY(7, 7),
    KEY(8, 8), KEY(9, 9),
    KEY(A, A), KEY(B, B), KEY(C, C), KEY(D, D), KEY(E, E), KEY(F, F), KEY(G, G), KEY(H, H),
    KEY(I, I), KEY(J, J), KEY(K, K), KEY(L, L), KEY(M, M), KEY(N, N), KEY(O, O), KEY(P, P),
    KEY(Q, Q), KEY(R, R), KEY(S, S), KEY(T, T), KEY(U, U), KEY(V, V), KEY(W, W), KEY(X, X),
    KEY(Y, Y), KEY(Z, Z),
    KEY(F1, F1), KEY(F2, F2), KEY(F3, F3), KEY(F4, F4), KEY(F5, F5), KEY(F6, F6), KEY(F7, F7),
    KEY(F8, F8), KEY(F9, F9), KEY(F10, F10), KEY(F11, F11), KEY(F12, F12), KEY(F13, F13),
    KEY(F14, F14), KEY(F15, F15),
    KEY(Add, ADD), KEY(Back, BACK), KEY(Backslash, BACKSLASH), KEY(Capital, CAPITAL),
    KEY(Comma, COMMA), KEY(Decimal, DECIMAL), KEY(Delete, DELETE), KEY(Divide, DIVIDE),
    KEY(Down, DOWN), KEY(End, END), KEY(Equals, EQUALS), KEY(Escape, ESCAPE), KEY(Grave, GRAVE),
    KEY(Home, HOME), KEY(Insert, INSERT), KEY(LBracket, LBRACKET), KEY(LControl, LCONTROL),
    KEY(Left, LEFT), KEY(LMenu, LMENU), KEY(LShift, LSHIFT), KEY(LWin, LWIN), KEY(Minus, MINUS),
    KEY(Multiply, MULTIPLY), KEY(Next, NEXT), KEY(NumLock, NUMLOCK), KEY(Numpad0, NUMPAD0),
    KEY(Numpad1, NUMPAD1), KEY(Numpad2, NUMPAD2), KEY(Numpad3, NUMPAD3), KEY(Numpad4, NUMPAD4),
    KEY(Numpad5, NUMPAD5), KEY(Numpad6, NUMPAD6), KEY(Numpad7, NUMPAD7), KEY(Numpad8, NUMPAD8),
    KEY(Numpad9, NUMPAD9), KEY(Pause, PAUSE), KEY(Period, PERIOD), KEY(Prior, PRIOR),
    KEY(RBracket, RBRACKET), KEY(RControl, RCONTROL), KEY(Return, RETURN), KEY(Right, RIGHT),
    KEY(RMenu, RMENU), KEY(RShift, RSHIFT), KEY(RWin, RWIN), KEY(Scroll, SCROLL),
    KEY(Semicolon, SEMICOLON), KEY(Slash, SLASH), KEY(Space, SPACE), KEY(Subtract, SUBTRACT),
    KEY(Tab, TAB), KEY(Up, UP),
    KEY(NumpadEnter, NUMPADENTER), KEY(Apostrophe, APOSTROPHE),
};
#undef KEY
// clang-format on

inline constexpr int kExpectedKeyCount = int(sizeof kExpectedKeys / sizeof kExpectedKeys[0]);
static_assert(kExpectedKeyCount == 105, "105 positions");
