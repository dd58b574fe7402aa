/*
 * Maps raw DirectInput results to the library's status codes by a linear search of one constant
 * table.
 */
#include "devices/status.h"

#include "devices/dinput_boundary.h"

namespace {

struct Translation {
    HRESULT source;
    InputStatus code;
};

// DIERR_INVALIDPARAM and DIERR_OUTOFMEMORY equal COM's E_INVALIDARG and E_OUTOFMEMORY, so those
// general failures are translated too.
constexpr Translation kTranslations[] = {
    {static_cast<HRESULT>(DIERR_BETADIRECTINPUTVERSION), kInputBetaVersion},
    {static_cast<HRESULT>(DIERR_INVALIDPARAM), kInputInvalidParam},
    {static_cast<HRESULT>(DIERR_OLDDIRECTINPUTVERSION), kInputOldVersion},
    {static_cast<HRESULT>(DIERR_OUTOFMEMORY), kInputOutOfMemory},
    {static_cast<HRESULT>(DIERR_NOTINITIALIZED), kInputNotInitialized},
    {static_cast<HRESULT>(DIERR_INPUTLOST), kInputLost},
    {static_cast<HRESULT>(DIERR_NOTACQUIRED), kInputNotAcquired},
    {static_cast<HRESULT>(E_PENDING), kInputPending},
    {static_cast<HRESULT>(DIERR_ACQUIRED), kInputAcquired},
    {static_cast<HRESULT>(DIERR_NOTBUFFERED), kInputNotBuffered},
    {static_cast<HRESULT>(DIERR_NOTFOUND), kInputNotFound},
};

}  // namespace

InputStatus translateDirectInputError(int32_t result) {
    for (const Translation& t : kTranslations) {
        if (t.source == result) {
            return t.code;
        }
    }
    // An unlisted failure such as E_FAIL (0x80004005) stays negative as a signed value, so a
    // caller testing for below 0 still sees it.
    return result;
}
