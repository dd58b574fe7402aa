/* voveved: joysticks, keyboards and mice for code running in the Quazor host
 * runtime. Every device function returns an InputStatus: 0 on success, -1 as
 * the library's plain refusal, one of the kInput codes below, or another
 * negative DirectInput or host result passed through unchanged.
 * Outputs go to caller-owned buffers and are left untouched on failure.
 *
 * The library needs the host: setup registers a cleanup procedure with the
 * host's RTSetCleanupProc, and each close that leaves nothing open withdraws
 * it. In a process where no host is found, the first such call shows a fatal
 * message box and ends the process with exit code 1. A program of its own
 * stands in for the host by exporting gRIZOVersion and RTSetCleanupProc; see
 * "Using voveved outside the host runtime" in docs/quickstart.md. */
#ifndef VOVEVED_H
#define VOVEVED_H

#include <stdint.h>

/* The library's version: the one place it is written. The build, the DLL's
 * version resource and the probe take it from here. */
#define VOVEVED_VERSION_MAJOR 1
#define VOVEVED_VERSION_MINOR 1
#define VOVEVED_VERSION_PATCH 0
#define VOVEVED_STRINGIFY_(x) #x
#define VOVEVED_STRINGIFY(x)  VOVEVED_STRINGIFY_(x)
#define VOVEVED_VERSION_STRING               \
    VOVEVED_STRINGIFY(VOVEVED_VERSION_MAJOR) \
    "." VOVEVED_STRINGIFY(VOVEVED_VERSION_MINOR) "." VOVEVED_STRINGIFY(VOVEVED_VERSION_PATCH)

/* The resource compiler reads only the version above. */
#ifndef RC_INVOKED

#ifdef __cplusplus
extern "C" {
#endif

#ifndef VOVEVED_API
#define VOVEVED_API __declspec(dllimport)
#endif
#define VOVEVED_CALL __cdecl

typedef int32_t InputStatus;

/* The `type` argument of openDevice and closeObject; other values name no kind. */
typedef enum DeviceKind {
    kDeviceJoystick = 0,
    kDeviceKeyboard = 1,
    kDeviceMouse = 2
} DeviceKind;

/* The keys getKeyboardState reports, one per position of its array, in
 * position order: KEY(name, DirectInput key) for the constant kKey<name> and
 * DirectInput's DIK_<key>. Digits in numeric order, letters, F1 to F15, the
 * other keys in order of their DirectInput names, then the keypad Enter and
 * the apostrophe. */
/* A table, laid out by hand. */
/* clang-format off */
#define VOVEVED_KEYS(KEY)                                                                     \
    KEY(0, 0) KEY(1, 1) KEY(2, 2) KEY(3, 3) KEY(4, 4)                                         \
    KEY(5, 5) KEY(6, 6) KEY(7, 7) KEY(8, 8) KEY(9, 9)                                         \
    KEY(A, A) KEY(B, B) KEY(C, C) KEY(D, D) KEY(E, E) KEY(F, F) KEY(G, G) KEY(H, H) KEY(I, I) \
    KEY(J, J) KEY(K, K) KEY(L, L) KEY(M, M) KEY(N, N) KEY(O, O) KEY(P, P) KEY(Q, Q) KEY(R, R) \
    KEY(S, S) KEY(T, T) KEY(U, U) KEY(V, V) KEY(W, W) KEY(X, X) KEY(Y, Y) KEY(Z, Z)           \
    KEY(F1, F1) KEY(F2, F2) KEY(F3, F3) KEY(F4, F4) KEY(F5, F5) KEY(F6, F6) KEY(F7, F7)       \
    KEY(F8, F8) KEY(F9, F9) KEY(F10, F10) KEY(F11, F11) KEY(F12, F12) KEY(F13, F13)           \
    KEY(F14, F14) KEY(F15, F15)                                                               \
    KEY(Add, ADD) KEY(Back, BACK) KEY(Backslash, BACKSLASH) KEY(Capital, CAPITAL)             \
    KEY(Comma, COMMA) KEY(Decimal, DECIMAL) KEY(Delete, DELETE) KEY(Divide, DIVIDE)           \
    KEY(Down, DOWN) KEY(End, END) KEY(Equals, EQUALS) KEY(Escape, ESCAPE) KEY(Grave, GRAVE)   \
    KEY(Home, HOME) KEY(Insert, INSERT) KEY(LBracket, LBRACKET) KEY(LControl, LCONTROL)       \
    KEY(Left, LEFT) KEY(LMenu, LMENU) KEY(LShift, LSHIFT) KEY(LWin, LWIN) KEY(Minus, MINUS)   \
    KEY(Multiply, MULTIPLY) KEY(Next, NEXT) KEY(NumLock, NUMLOCK) KEY(Numpad0, NUMPAD0)       \
    KEY(Numpad1, NUMPAD1) KEY(Numpad2, NUMPAD2) KEY(Numpad3, NUMPAD3) KEY(Numpad4, NUMPAD4)   \
    KEY(Numpad5, NUMPAD5) KEY(Numpad6, NUMPAD6) KEY(Numpad7, NUMPAD7) KEY(Numpad8, NUMPAD8)   \
    KEY(Numpad9, NUMPAD9) KEY(Pause, PAUSE) KEY(Period, PERIOD) KEY(Prior, PRIOR)             \
    KEY(RBracket, RBRACKET) KEY(RControl, RCONTROL) KEY(Return, RETURN) KEY(Right, RIGHT)     \
    KEY(RMenu, RMENU) KEY(RShift, RSHIFT) KEY(RWin, RWIN) KEY(Scroll, SCROLL)                 \
    KEY(Semicolon, SEMICOLON) KEY(Slash, SLASH) KEY(Space, SPACE) KEY(Subtract, SUBTRACT)     \
    KEY(Tab, TAB) KEY(Up, UP)                                                                 \
    KEY(NumpadEnter, NUMPADENTER) KEY(Apostrophe, APOSTROPHE)
/* clang-format on */

/* One term of a sum, so no parentheses: 0 +1 +1 ... */
#define VOVEVED_KEY_ONE_(name, key) +1 /* NOLINT(bugprone-macro-parentheses) */

enum {
    kMaxJoysticks = 8,
    kMaxKeyboards = 2,
    kMaxMice = 2,
    kProductNameSize = 80, /* name buffers: 80 bytes, not always zero-terminated */
    kKeyCount = 0 VOVEVED_KEYS(VOVEVED_KEY_ONE_), /* 105: bytes getKeyboardState may write */
    /* The arrays the other readers fill, each written in full. */
    kJoystickAxisCount = 8,
    kJoystickButtonCount = 32,
    kJoystickPovCount = 4,
    kJoystickExtendedCount = 24,
    kMousePositionCount = 3,
    kMouseButtonCount = 4
};
#undef VOVEVED_KEY_ONE_

/* The mode argument of getMouseStateBothMode: 1 reports the cursor, any
 * other value the relative motion. */
enum {
    kMouseModeRelative = 0,
    kMouseModeCursor = 1
};

/* Status codes. Where a code stands for a DirectInput failure, that failure
 * is named beside it. */
/* clang-format off */
#define kInputOk                  ((InputStatus)0)
#define kInputRefused             ((InputStatus)-1)
#define kInputBetaVersion         ((InputStatus)-2000000000) /* DIERR_BETADIRECTINPUTVERSION */
#define kInputInvalidParam        ((InputStatus)-2000000001) /* DIERR_INVALIDPARAM; also a null output pointer */
#define kInputOldVersion          ((InputStatus)-2000000002) /* DIERR_OLDDIRECTINPUTVERSION */
#define kInputOutOfMemory         ((InputStatus)-2000000003) /* DIERR_OUTOFMEMORY */
#define kInputNotInitialized      ((InputStatus)-2000000004) /* DIERR_NOTINITIALIZED; also a setup the host
                                                                 undid from inside its registration call */
#define kInputLost                ((InputStatus)-2000000005) /* DIERR_INPUTLOST */
#define kInputNotAcquired         ((InputStatus)-2000000006) /* DIERR_NOTACQUIRED */
#define kInputPending             ((InputStatus)-2000000007) /* E_PENDING */
#define kInputNoDevice            ((InputStatus)-2000000008) /* index out of range, or no open joystick there */
#define kInputAcquired            ((InputStatus)-2000000009) /* DIERR_ACQUIRED */
#define kInputNotBuffered         ((InputStatus)-2000000011) /* DIERR_NOTBUFFERED */
#define kInputCursorUnavailable   ((InputStatus)-2000000012) /* the system gave no cursor position */
#define kInputNotFound            ((InputStatus)-2000000013) /* DIERR_NOTFOUND, DIERR_OBJECTNOTFOUND */
/* clang-format on */

/* Device information. An index is a position in one kind's enumeration
 * order; out-of-range and negative indices give -1. name receives exactly
 * kProductNameSize bytes. */
VOVEVED_API InputStatus VOVEVED_CALL inputSystemSetup(void);
VOVEVED_API InputStatus VOVEVED_CALL getJoyInfo(int32_t index, int32_t* axes, int32_t* buttons,
                                                int32_t* povs, char* name);
VOVEVED_API InputStatus VOVEVED_CALL getKeyInfo(int32_t index, int32_t* keys, char* name);
VOVEVED_API InputStatus VOVEVED_CALL getMouseInfo(int32_t index, int32_t* axes, int32_t* buttons,
                                                  char* name);

/* Opening and closing. openDevice sets up first when needed; opening an open
 * device gives 0. When a close leaves nothing of any kind open, the
 * DirectInput object is released and the host registration withdrawn, which
 * calls the host's RTSetCleanupProc: without a host that call is fatal.
 *
 * Before unloading the DLL (FreeLibrary), leave nothing registered and
 * nothing held: call closeAllDevice() and then closeObject(0, 0). With nothing
 * open, closeObject tears down: it releases DirectInput if held and withdraws
 * the registration, also after a setup that enumerated no device, where
 * closeAllDevice visits nothing.
 *
 * Only one caller may be inside the library at a time, on any thread, and
 * that includes the host running the cleanup procedure; the host may call
 * the library's exports from inside RTSetCleanupProc on the same thread
 * (docs/reference.md, "Host calls at awkward moments", says what each does).
 * The host hand-over functions below are the exception: they may be called
 * on any thread at any moment. */
VOVEVED_API InputStatus VOVEVED_CALL openDevice(int32_t type, int32_t index);
VOVEVED_API InputStatus VOVEVED_CALL closeObject(int32_t type, int32_t index);
VOVEVED_API InputStatus VOVEVED_CALL closeAllDevice(void);

/* Positions in the keys array of getKeyboardState: kKey0 = 0 to
 * kKeyApostrophe = 104. */
#define VOVEVED_KEY_POSITION_(name, key) kKey##name,
typedef enum VovevedKey {
    VOVEVED_KEYS(VOVEVED_KEY_POSITION_)
} VovevedKey;
#undef VOVEVED_KEY_POSITION_

/* Header-only helpers for showing results; nothing in the DLL. */

/* The constant's name of a status code ("kInputNoDevice"), or null for a
 * code this header does not name (a DirectInput or host result). */
static inline const char* vovevedStatusName(InputStatus status) {
#define VOVEVED_STATUS_CASE_(code) \
    case code:                     \
        return #code;
    switch (status) {
        VOVEVED_STATUS_CASE_(kInputOk)
        VOVEVED_STATUS_CASE_(kInputRefused)
        VOVEVED_STATUS_CASE_(kInputBetaVersion)
        VOVEVED_STATUS_CASE_(kInputInvalidParam)
        VOVEVED_STATUS_CASE_(kInputOldVersion)
        VOVEVED_STATUS_CASE_(kInputOutOfMemory)
        VOVEVED_STATUS_CASE_(kInputNotInitialized)
        VOVEVED_STATUS_CASE_(kInputLost)
        VOVEVED_STATUS_CASE_(kInputNotAcquired)
        VOVEVED_STATUS_CASE_(kInputPending)
        VOVEVED_STATUS_CASE_(kInputNoDevice)
        VOVEVED_STATUS_CASE_(kInputAcquired)
        VOVEVED_STATUS_CASE_(kInputNotBuffered)
        VOVEVED_STATUS_CASE_(kInputCursorUnavailable)
        VOVEVED_STATUS_CASE_(kInputNotFound)
        default:
            return 0;
    }
#undef VOVEVED_STATUS_CASE_
}

/* The name of a position of getKeyboardState's array, its constant without
 * "kKey" ("Escape" for kKeyEscape), or null outside 0..kKeyCount-1. */
#define VOVEVED_KEY_NAME_(name, key) #name,
static inline const char* vovevedKeyName(int position) {
    static const char* const names[kKeyCount] = {VOVEVED_KEYS(VOVEVED_KEY_NAME_)};
    return position >= 0 && position < kKeyCount ? names[position] : 0;
}
#undef VOVEVED_KEY_NAME_

/* State readers. Each reads one open device; the keyboard reader only ever
 * stores 1s, so pass a zero-filled array of kKeyCount bytes. */
VOVEVED_API InputStatus VOVEVED_CALL getKeyboardState(int32_t index, uint8_t* keys);
/* kMouseModeCursor reports the cursor in position[0..1], any other mode the
 * relative motion; position[2] is the wheel, buttons[0..3] 0 or 1. */
VOVEVED_API InputStatus VOVEVED_CALL getMouseStateBothMode(uint8_t mode, int32_t index,
                                                           int32_t* position, uint8_t* buttons);
VOVEVED_API InputStatus VOVEVED_CALL getMouseState(void);
VOVEVED_API InputStatus VOVEVED_CALL getCursorPosition(int32_t* x, int32_t* y);
/* axes[8]: X, Y, Z, Rx, Ry, Rz, slider 0, slider 1; buttons[32]; povs[4] in
 * whole degrees, -1 when centred; extended[24]: velocities, accelerations,
 * forces, each X, Y, Z, Rx, Ry, Rz, slider 0, slider 1. */
VOVEVED_API InputStatus VOVEVED_CALL getJoystickState(int32_t index, int32_t* axes,
                                                      uint8_t* buttons, int32_t* povs,
                                                      int32_t* extended);

/* Host hand-over: the host's runtime module and a thread-local-storage index
 * whose slot holds, per thread, the module to use. */
/* An HMODULE; declared without <windows.h> so that any HMODULE converts. */
typedef void* VovevedModule;
VOVEVED_API void VOVEVED_CALL SetRIZOModule(VovevedModule module);
VOVEVED_API void VOVEVED_CALL SetQZRTTLSIndex(uint32_t index);
VOVEVED_API void VOVEVED_CALL SetRIZOModuleHook(VovevedModule module);
VOVEVED_API void VOVEVED_CALL SetQZRTTLSIndexHook(uint32_t index);

/* The host's side, for a program that stands in for it: the procedure the
 * library registers, and the modes it passes to
 *     int32_t __cdecl RTSetCleanupProc(VovevedCleanupProc procedure,
 *                                      void* data, int32_t mode);
 * A negative result fails the registration; the library passes data null. */
typedef int32_t(VOVEVED_CALL* VovevedCleanupProc)(void* data);
enum {
    kHostCleanupWithdraw = 0,
    kHostCleanupRegister = 2
};

/* The exports' types, for callers that bind with GetProcAddress. */
typedef InputStatus(VOVEVED_CALL* PFN_inputSystemSetup)(void);
typedef InputStatus(VOVEVED_CALL* PFN_getJoyInfo)(int32_t index, int32_t* axes, int32_t* buttons,
                                                  int32_t* povs, char* name);
typedef InputStatus(VOVEVED_CALL* PFN_getKeyInfo)(int32_t index, int32_t* keys, char* name);
typedef InputStatus(VOVEVED_CALL* PFN_getMouseInfo)(int32_t index, int32_t* axes, int32_t* buttons,
                                                    char* name);
typedef InputStatus(VOVEVED_CALL* PFN_openDevice)(int32_t type, int32_t index);
typedef InputStatus(VOVEVED_CALL* PFN_closeObject)(int32_t type, int32_t index);
typedef InputStatus(VOVEVED_CALL* PFN_closeAllDevice)(void);
typedef InputStatus(VOVEVED_CALL* PFN_getKeyboardState)(int32_t index, uint8_t* keys);
typedef InputStatus(VOVEVED_CALL* PFN_getMouseStateBothMode)(uint8_t mode, int32_t index,
                                                             int32_t* position, uint8_t* buttons);
typedef InputStatus(VOVEVED_CALL* PFN_getMouseState)(void);
typedef InputStatus(VOVEVED_CALL* PFN_getCursorPosition)(int32_t* x, int32_t* y);
typedef InputStatus(VOVEVED_CALL* PFN_getJoystickState)(int32_t index, int32_t* axes,
                                                        uint8_t* buttons, int32_t* povs,
                                                        int32_t* extended);
typedef void(VOVEVED_CALL* PFN_SetRIZOModule)(VovevedModule module);
typedef void(VOVEVED_CALL* PFN_SetQZRTTLSIndex)(uint32_t index);
typedef void(VOVEVED_CALL* PFN_SetRIZOModuleHook)(VovevedModule module);
typedef void(VOVEVED_CALL* PFN_SetQZRTTLSIndexHook)(uint32_t index);

#ifdef __cplusplus
}
#endif

#endif /* RC_INVOKED */

#endif /* VOVEVED_H */
