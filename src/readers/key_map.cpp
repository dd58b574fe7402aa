#include "readers/key_map.h"

#include "devices/dinput_boundary.h"

// The header's list, each key by its DirectInput code.
#define KEY_CODE(name, key) DIK_##key,
const uint8_t kKeyMap[kKeyCount] = {VOVEVED_KEYS(KEY_CODE)};
#undef KEY_CODE
