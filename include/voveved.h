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
#define VOVEVED_STRINGIFY(x) VOVEVED_STRINGIFY_(x)
#define VOVEVED_VERSION_STRING                                            \
    VOVEVED_STRINGIFY(VOVEVED_VERSION_MAJOR)                              \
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

enum {
    kMaxJoysticks = 8,
    kMaxKeyboards = 2,
    kMaxMice = 2,
    kProductNameSize = 80, /* name buffers: 80 bytes, not always zero-terminated */
    kKeyCount = 105,       /* bytes getKeyboardState may write */
    /* The arrays the other readers fill, each written in full. */
    kJoystickAxisCount = 8,
    kJoystickButtonCount = 32,
    kJoystickPovCount = 4,
    kJoystickExtendedCount = 24,
    kMousePositionCount = 3,
    kMouseButtonCount = 4
};

/* The mode argument of getMouseStateBothMode: 1 reports the cursor, any
 * other value the relative motion. */
enum {
    kMouseModeRelative = 0,
    kMouseModeCursor = 1
};

/* Status codes. Where a code stands for a DirectInput failure, that failure
 * is named beside it. */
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
 * (docs/reference.md, "Host calls at awkward moments", says what each does). */
VOVEVED_API InputStatus VOVEVED_CALL openDevice(int32_t type, int32_t index);
VOVEVED_API InputStatus VOVEVED_CALL closeObject(int32_t type, int32_t index);
VOVEVED_API InputStatus VOVEVED_CALL closeAllDevice(void);

/* Positions in the keys array of getKeyboardState, one per reported key. */
typedef enum VovevedKey {
    kKey0 = 0,            /* DIK_0 */
    kKey1 = 1,            /* DIK_1 */
    kKey2 = 2,            /* DIK_2 */
    kKey3 = 3,            /* DIK_3 */
    kKey4 = 4,            /* DIK_4 */
    kKey5 = 5,            /* DIK_5 */
    kKey6 = 6,            /* DIK_6 */
    kKey7 = 7,            /* DIK_7 */
    kKey8 = 8,            /* DIK_8 */
    kKey9 = 9,            /* DIK_9 */
    kKeyA = 10,           /* DIK_A */
    kKeyB = 11,           /* DIK_B */
    kKeyC = 12,           /* DIK_C */
    kKeyD = 13,           /* DIK_D */
    kKeyE = 14,           /* DIK_E */
    kKeyF = 15,           /* DIK_F */
    kKeyG = 16,           /* DIK_G */
    kKeyH = 17,           /* DIK_H */
    kKeyI = 18,           /* DIK_I */
    kKeyJ = 19,           /* DIK_J */
    kKeyK = 20,           /* DIK_K */
    kKeyL = 21,           /* DIK_L */
    kKeyM = 22,           /* DIK_M */
    kKeyN = 23,           /* DIK_N */
    kKeyO = 24,           /* DIK_O */
    kKeyP = 25,           /* DIK_P */
    kKeyQ = 26,           /* DIK_Q */
    kKeyR = 27,           /* DIK_R */
    kKeyS = 28,           /* DIK_S */
    kKeyT = 29,           /* DIK_T */
    kKeyU = 30,           /* DIK_U */
    kKeyV = 31,           /* DIK_V */
    kKeyW = 32,           /* DIK_W */
    kKeyX = 33,           /* DIK_X */
    kKeyY = 34,           /* DIK_Y */
    kKeyZ = 35,           /* DIK_Z */
    kKeyF1 = 36,          /* DIK_F1 */
    kKeyF2 = 37,          /* DIK_F2 */
    kKeyF3 = 38,          /* DIK_F3 */
    kKeyF4 = 39,          /* DIK_F4 */
    kKeyF5 = 40,          /* DIK_F5 */
    kKeyF6 = 41,          /* DIK_F6 */
    kKeyF7 = 42,          /* DIK_F7 */
    kKeyF8 = 43,          /* DIK_F8 */
    kKeyF9 = 44,          /* DIK_F9 */
    kKeyF10 = 45,         /* DIK_F10 */
    kKeyF11 = 46,         /* DIK_F11 */
    kKeyF12 = 47,         /* DIK_F12 */
    kKeyF13 = 48,         /* DIK_F13 */
    kKeyF14 = 49,         /* DIK_F14 */
    kKeyF15 = 50,         /* DIK_F15 */
    kKeyAdd = 51,         /* DIK_ADD */
    kKeyBack = 52,        /* DIK_BACK */
    kKeyBackslash = 53,   /* DIK_BACKSLASH */
    kKeyCapital = 54,     /* DIK_CAPITAL */
    kKeyComma = 55,       /* DIK_COMMA */
    kKeyDecimal = 56,     /* DIK_DECIMAL */
    kKeyDelete = 57,      /* DIK_DELETE */
    kKeyDivide = 58,      /* DIK_DIVIDE */
    kKeyDown = 59,        /* DIK_DOWN */
    kKeyEnd = 60,         /* DIK_END */
    kKeyEquals = 61,      /* DIK_EQUALS */
    kKeyEscape = 62,      /* DIK_ESCAPE */
    kKeyGrave = 63,       /* DIK_GRAVE */
    kKeyHome = 64,        /* DIK_HOME */
    kKeyInsert = 65,      /* DIK_INSERT */
    kKeyLBracket = 66,    /* DIK_LBRACKET */
    kKeyLControl = 67,    /* DIK_LCONTROL */
    kKeyLeft = 68,        /* DIK_LEFT */
    kKeyLMenu = 69,       /* DIK_LMENU */
    kKeyLShift = 70,      /* DIK_LSHIFT */
    kKeyLWin = 71,        /* DIK_LWIN */
    kKeyMinus = 72,       /* DIK_MINUS */
    kKeyMultiply = 73,    /* DIK_MULTIPLY */
    kKeyNext = 74,        /* DIK_NEXT */
    kKeyNumLock = 75,     /* DIK_NUMLOCK */
    kKeyNumpad0 = 76,     /* DIK_NUMPAD0 */
    kKeyNumpad1 = 77,     /* DIK_NUMPAD1 */
    kKeyNumpad2 = 78,     /* DIK_NUMPAD2 */
    kKeyNumpad3 = 79,     /* DIK_NUMPAD3 */
    kKeyNumpad4 = 80,     /* DIK_NUMPAD4 */
    kKeyNumpad5 = 81,     /* DIK_NUMPAD5 */
    kKeyNumpad6 = 82,     /* DIK_NUMPAD6 */
    kKeyNumpad7 = 83,     /* DIK_NUMPAD7 */
    kKeyNumpad8 = 84,     /* DIK_NUMPAD8 */
    kKeyNumpad9 = 85,     /* DIK_NUMPAD9 */
    kKeyPause = 86,       /* DIK_PAUSE */
    kKeyPeriod = 87,      /* DIK_PERIOD */
    kKeyPrior = 88,       /* DIK_PRIOR */
    kKeyRBracket = 89,    /* DIK_RBRACKET */
    kKeyRControl = 90,    /* DIK_RCONTROL */
    kKeyReturn = 91,      /* DIK_RETURN */
    kKeyRight = 92,       /* DIK_RIGHT */
    kKeyRMenu = 93,       /* DIK_RMENU */
    kKeyRShift = 94,      /* DIK_RSHIFT */
    kKeyRWin = 95,        /* DIK_RWIN */
    kKeyScroll = 96,      /* DIK_SCROLL */
    kKeySemicolon = 97,   /* DIK_SEMICOLON */
    kKeySlash = 98,       /* DIK_SLASH */
    kKeySpace = 99,       /* DIK_SPACE */
    kKeySubtract = 100,   /* DIK_SUBTRACT */
    kKeyTab = 101,        /* DIK_TAB */
    kKeyUp = 102,         /* DIK_UP */
    kKeyNumpadEnter = 103, /* DIK_NUMPADENTER */
    kKeyApostrophe = 104  /* DIK_APOSTROPHE */
} VovevedKey;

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
static inline const char* vovevedKeyName(int position) {
    static const char* const names[kKeyCount] = {
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F", "G",
        "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
        "Y", "Z", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
        "F13", "F14", "F15", "Add", "Back", "Backslash", "Capital", "Comma", "Decimal",
        "Delete", "Divide", "Down", "End", "Equals", "Escape", "Grave", "Home", "Insert",
        "LBracket", "LControl", "Left", "LMenu", "LShift", "LWin", "Minus", "Multiply", "Next",
        "NumLock", "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6",
        "Numpad7", "Numpad8", "Numpad9", "Pause", "Period", "Prior", "RBracket", "RControl",
        "Return", "Right", "RMenu", "RShift", "RWin", "Scroll", "Semicolon", "Slash", "Space",
        "Subtract", "Tab", "Up", "NumpadEnter", "Apostrophe",
    };
    return position >= 0 && position < kKeyCount ? names[position] : 0;
}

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
VOVEVED_API InputStatus VOVEVED_CALL getJoystickState(int32_t index, int32_t* axes, uint8_t* buttons,
                                                      int32_t* povs, int32_t* extended);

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
