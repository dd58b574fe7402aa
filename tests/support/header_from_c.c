/* The public header must serve C callers too: this file is compiled as C. */
#include "voveved.h"

typedef char header_codes_are_distinct[(kInputNotFound != kInputCursorUnavailable) ? 1 : -1];
typedef char header_key_positions[(kKeyApostrophe == kKeyCount - 1) ? 1 : -1];

InputStatus (*const kHeaderExportsFromC[])(void) = {inputSystemSetup, closeAllDevice,
                                                    getMouseState};

/* Each run-time binding type matches its export's declaration. */
#define HEADER_TYPEDEF_MATCHES(name) \
    _Static_assert(__builtin_types_compatible_p(PFN_##name, __typeof__(&name)), #name);
HEADER_TYPEDEF_MATCHES(inputSystemSetup)
HEADER_TYPEDEF_MATCHES(getJoyInfo)
HEADER_TYPEDEF_MATCHES(getKeyInfo)
HEADER_TYPEDEF_MATCHES(getMouseInfo)
HEADER_TYPEDEF_MATCHES(openDevice)
HEADER_TYPEDEF_MATCHES(closeObject)
HEADER_TYPEDEF_MATCHES(closeAllDevice)
HEADER_TYPEDEF_MATCHES(getKeyboardState)
HEADER_TYPEDEF_MATCHES(getMouseStateBothMode)
HEADER_TYPEDEF_MATCHES(getMouseState)
HEADER_TYPEDEF_MATCHES(getCursorPosition)
HEADER_TYPEDEF_MATCHES(getJoystickState)
HEADER_TYPEDEF_MATCHES(SetRIZOModule)
HEADER_TYPEDEF_MATCHES(SetQZRTTLSIndex)
HEADER_TYPEDEF_MATCHES(SetRIZOModuleHook)
HEADER_TYPEDEF_MATCHES(SetQZRTTLSIndexHook)
