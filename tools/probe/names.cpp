/*
 * Turns a status code into one line of text for people: the decimal number, then what is known
 * about it. describeStatus asks vovevedStatusName first and stops there if it has a name. Other
 * codes get their 32-bit pattern in hex, followed by a Windows name when the static table holds
 * one. kAxisNames stands apart from this and gives joystick axes their labels by index.
 */
#include "names.h"

#include <stdint.h>
#include <stdio.h>

namespace {

struct HresultName {
    uint32_t code;
    const char* name;
};

// The results DirectInput and COM give that the library passes on untranslated.
// Where DirectInput reuses a COM code (DIERR_READONLY is E_ACCESSDENIED) the
// COM name stands.
const HresultName kHresultNames[] = {
    {0x00000001, "S_FALSE"},
    {0x00000002, "DI_POLLEDDEVICE"},
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004003, "E_POINTER"},
    {0x80004004, "E_ABORT"},
    {0x80004005, "E_FAIL"},
    {0x8000FFFF, "E_UNEXPECTED"},
    {0x80040110, "CLASS_E_NOAGGREGATION"},
    {0x80040154, "REGDB_E_CLASSNOTREG"},
    {0x80040200, "DIERR_INSUFFICIENTPRIVS"},
    {0x80040201, "DIERR_DEVICEFULL"},
    {0x80040202, "DIERR_MOREDATA"},
    {0x80040203, "DIERR_NOTDOWNLOADED"},
    {0x80040204, "DIERR_HASEFFECTS"},
    {0x80040205, "DIERR_NOTEXCLUSIVEACQUIRED"},
    {0x80040206, "DIERR_INCOMPLETEEFFECT"},
    {0x80040208, "DIERR_EFFECTPLAYING"},
    {0x80040209, "DIERR_UNPLUGGED"},
    {0x8004020A, "DIERR_REPORTFULL"},
    {0x8004020B, "DIERR_MAPFILEFAIL"},
    {0x80070002, "DIERR_NOTFOUND"},
    {0x80070005, "E_ACCESSDENIED"},
    {0x80070006, "E_HANDLE"},
    {0x8007000C, "DIERR_NOTACQUIRED"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070015, "DIERR_NOTINITIALIZED"},
    {0x8007001E, "DIERR_INPUTLOST"},
    {0x80070057, "E_INVALIDARG"},
    {0x80070077, "DIERR_BADDRIVERVER"},
    {0x800700AA, "DIERR_ACQUIRED"},
    {0x8007047E, "DIERR_OLDDIRECTINPUTVERSION"},
    {0x80070481, "DIERR_BETADIRECTINPUTVERSION"},
    {0x800704DF, "DIERR_ALREADYINITIALIZED"},
};

// The Windows name of an HRESULT the library passes through unchanged; null
// when there is none here.
const char* hresultName(InputStatus status) {
    for (const HresultName& entry : kHresultNames) {
        // The table holds unsigned codes, so the signed status is converted before comparing:
        // -2147467259 becomes 0x80004005 and finds E_FAIL.
        if (entry.code == static_cast<uint32_t>(status)) {
            return entry.name;
        }
    }
    return nullptr;
}

}  // namespace

// The position in this array is the axis index, so the order matters. If kJoystickAxisCount grew
// without a new label here, the added entries would be null pointers.
const char* const kAxisNames[kJoystickAxisCount] = {"X", "Y", "Z", "Rx", "Ry", "Rz", "S0", "S1"};

std::string describeStatus(InputStatus status) {
    std::string text = std::to_string(status) + " ";
    if (const char* name = vovevedStatusName(status)) {
        return text + name;
    }
    char hex[16];
    // Going through uint32_t first keeps a negative status to eight digits even where unsigned
    // long has 64 bits.
    snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(status)));
    text += hex;
    if (const char* name = hresultName(status)) {
        text += std::string(" ") + name;
    }
    return text;
}
