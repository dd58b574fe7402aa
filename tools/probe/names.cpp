#include "names.h"

#include <stdio.h>

namespace {

struct Named {
    int32_t value;
    const char* name;
};

// Spelled once: the macros take the name from the constant itself.
#define STATUS(code) {code, #code}
constexpr Named kStatusNames[] = {
    STATUS(kInputOk), STATUS(kInputRefused), STATUS(kInputBetaVersion),
    STATUS(kInputInvalidParam), STATUS(kInputOldVersion), STATUS(kInputOutOfMemory),
    STATUS(kInputNotInitialized), STATUS(kInputLost), STATUS(kInputNotAcquired),
    STATUS(kInputPending), STATUS(kInputNoDevice), STATUS(kInputAcquired),
    STATUS(kInputNotBuffered), STATUS(kInputCursorUnavailable), STATUS(kInputNotFound),
};
#undef STATUS

#define KEY(key) {kKey##key, #key}
constexpr Named kKeyNames[] = {
    KEY(0), KEY(1), KEY(2), KEY(3), KEY(4), KEY(5), KEY(6), KEY(7), KEY(8), KEY(9), KEY(A),
    KEY(B), KEY(C), KEY(D), KEY(E), KEY(F), KEY(G), KEY(H), KEY(I), KEY(J), KEY(K), KEY(L),
    KEY(M), KEY(N), KEY(O), KEY(P), KEY(Q), KEY(R), KEY(S), KEY(T), KEY(U), KEY(V), KEY(W),
    KEY(X), KEY(Y), KEY(Z), KEY(F1), KEY(F2), KEY(F3), KEY(F4), KEY(F5), KEY(F6), KEY(F7),
    KEY(F8), KEY(F9), KEY(F10), KEY(F11), KEY(F12), KEY(F13), KEY(F14), KEY(F15), KEY(Add),
    KEY(Back), KEY(Backslash), KEY(Capital), KEY(Comma), KEY(Decimal), KEY(Delete), KEY(Divide),
    KEY(Down), KEY(End), KEY(Equals), KEY(Escape), KEY(Grave), KEY(Home), KEY(Insert),
    KEY(LBracket), KEY(LControl), KEY(Left), KEY(LMenu), KEY(LShift), KEY(LWin), KEY(Minus),
    KEY(Multiply), KEY(Next), KEY(NumLock), KEY(Numpad0), KEY(Numpad1), KEY(Numpad2),
    KEY(Numpad3), KEY(Numpad4), KEY(Numpad5), KEY(Numpad6), KEY(Numpad7), KEY(Numpad8),
    KEY(Numpad9), KEY(Pause), KEY(Period), KEY(Prior), KEY(RBracket), KEY(RControl),
    KEY(Return), KEY(Right), KEY(RMenu), KEY(RShift), KEY(RWin), KEY(Scroll), KEY(Semicolon),
    KEY(Slash), KEY(Space), KEY(Subtract), KEY(Tab), KEY(Up), KEY(NumpadEnter), KEY(Apostrophe),
};
#undef KEY

constexpr bool keysInPositionOrder() {
    for (int i = 0; i < kKeyCount; ++i) {
        if (kKeyNames[i].value != i) {
            return false;
        }
    }
    return true;
}
static_assert(sizeof kKeyNames / sizeof *kKeyNames == kKeyCount, "one name per key position");
static_assert(keysInPositionOrder(), "key names listed in position order");

}  // namespace

const char* statusName(InputStatus status) {
    for (const Named& named : kStatusNames) {
        if (named.value == status) {
            return named.name;
        }
    }
    return nullptr;
}

std::string describeStatus(InputStatus status) {
    std::string text = std::to_string(status) + " ";
    if (const char* name = statusName(status)) {
        return text + name;
    }
    char hex[16];
    snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(status)));
    return text + hex;
}

const char* keyName(int position) {
    return kKeyNames[position].name;
}
