/*
 * Turns status codes, device kinds and product names into the text the probe prints. A status
 * takes the library's own name first; only when that lookup gives none does it fall back to
 * hexadecimal and a table of Windows results. The three kind accessors share one range-checked
 * table lookup, and product names go through the recording code's quoting.
 */
#include "report/names.h"

#include <windows.h>

#include <dinput.h>
#include <stdint.h>
#include <stdio.h>

#include <iterator>

#include "recording/quoted_name.h"

namespace {

// The code is unsigned, so hresultName casts the signed status before comparing: -2147467259
// becomes 0x80004005, E_FAIL.
struct HresultName {
    uint32_t code;
    const char* name;
};

// The results DirectInput and COM give that the library passes on untranslated.
// Where DirectInput reuses a COM code (DIERR_READONLY is E_ACCESSDENIED) the
// COM name stands.
#define NAMED(code) \
    { static_cast<uint32_t>(code), #code }
constexpr HresultName kHresultNames[] = {
    NAMED(S_FALSE),
    NAMED(DI_POLLEDDEVICE),
    NAMED(E_NOTIMPL),
    NAMED(E_NOINTERFACE),
    NAMED(E_POINTER),
    NAMED(E_ABORT),
    NAMED(E_FAIL),
    NAMED(E_UNEXPECTED),
    NAMED(CLASS_E_NOAGGREGATION),
    NAMED(REGDB_E_CLASSNOTREG),
    NAMED(DIERR_INSUFFICIENTPRIVS),
    NAMED(DIERR_DEVICEFULL),
    NAMED(DIERR_MOREDATA),
    NAMED(DIERR_NOTDOWNLOADED),
    NAMED(DIERR_HASEFFECTS),
    NAMED(DIERR_NOTEXCLUSIVEACQUIRED),
    NAMED(DIERR_INCOMPLETEEFFECT),
    NAMED(DIERR_EFFECTPLAYING),
    NAMED(DIERR_UNPLUGGED),
    NAMED(DIERR_REPORTFULL),
    NAMED(DIERR_MAPFILEFAIL),
    NAMED(DIERR_NOTFOUND),
    NAMED(E_ACCESSDENIED),
    NAMED(E_HANDLE),
    NAMED(DIERR_NOTACQUIRED),
    NAMED(E_OUTOFMEMORY),
    NAMED(DIERR_NOTINITIALIZED),
    NAMED(DIERR_INPUTLOST),
    NAMED(E_INVALIDARG),
    NAMED(DIERR_BADDRIVERVER),
    NAMED(DIERR_ACQUIRED),
    NAMED(DIERR_OLDDIRECTINPUTVERSION),
    NAMED(DIERR_BETADIRECTINPUTVERSION),
    NAMED(DIERR_ALREADYINITIALIZED),
};
#undef NAMED

// Compares each pair at compile time, because hresultName stops at the first match: adding
// DIERR_READONLY beside E_ACCESSDENIED would break the build.
constexpr bool eachCodeOnce() {
    for (size_t i = 0; i < std::size(kHresultNames); ++i) {
        for (size_t j = i + 1; j < std::size(kHresultNames); ++j) {
            if (kHresultNames[i].code == kHresultNames[j].code) {
                return false;
            }
        }
    }
    return true;
}
static_assert(eachCodeOnce(), "a second name for a code would never be shown");

// The Windows name of an HRESULT the library passes through unchanged; null
// when there is none here.
const char* hresultName(InputStatus status) {
    for (const HresultName& entry : kHresultNames) {
        if (entry.code == static_cast<uint32_t>(status)) {
            return entry.name;
        }
    }
    return nullptr;
}

}  // namespace

std::string describeStatus(InputStatus status) {
    std::string text = std::to_string(status) + " ";
    if (const char* name = vovevedStatusName(status)) {
        return text + name;
    }
    char hex[16];
    // Going through uint32_t keeps a negative status at eight digits whatever the width of long;
    // prefix and terminator included, that fills 11 of the 16 bytes.
    snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(status)));
    text += hex;
    if (const char* name = hresultName(status)) {
        text += std::string(" ") + name;
    }
    return text;
}

namespace {

struct KindNames {
    const char* name;
    const char* plural;
    const char* infoCall;
};

// Indexed by the DeviceKind value, so the rows must keep the enum's order.
const KindNames kKindNames[] = {
    {"joystick", "joysticks", "getJoyInfo"},
    {"keyboard", "keyboards", "getKeyInfo"},
    {"mouse", "mice", "getMouseInfo"},
};

// A kind out of range gets "?" instead of a read past the table; kUnknown is static because a
// reference to it is returned.
const KindNames& namesOf(DeviceKind kind) {
    static const KindNames kUnknown = {"?", "?", "?"};
    return kind >= kDeviceJoystick && kind <= kDeviceMouse ? kKindNames[kind] : kUnknown;
}

}  // namespace

const char* kindName(DeviceKind kind) {
    return namesOf(kind).name;
}

const char* kindPlural(DeviceKind kind) {
    return namesOf(kind).plural;
}

const char* infoCallName(DeviceKind kind) {
    return namesOf(kind).infoCall;
}

std::string quotedName(const ProductName& name) {
    std::string text = rec::quotedName(name.bytes, name.length());
    // The note stands outside the quotes, so it cannot pass for part of the name; 79 bytes and a
    // zero get none.
    if (!name.terminated()) {
        text += " (all 80 bytes, no terminator)";
    }
    return text;
}
