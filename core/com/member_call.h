// The error-reporting convention of the COM objects' members. A call resets the
// object's LastError when it starts; a failing step stores its code and text; the end
// of the call writes LastError to the LONG result (where the member has one), installs
// COM error information carrying the text when the code is not 0 (source: the ProgID
// registered for the class) and returns the code itself as the HRESULT, so that -101
// reaches the caller as 0xFFFFFF9B.
#pragma once

#include "result_codes.h"

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace z7 {
class KeySession;
}

namespace z7::com {

class MemberCall {
public:
    MemberCall(REFCLSID clsid, std::int32_t& lastError)
        : clsid_(clsid)
        , lastError_(lastError)
    {
        lastError_ = code::kOk;
    }
    MemberCall(const MemberCall&) = delete;
    MemberCall& operator=(const MemberCall&) = delete;

    // Records a failure; a success outcome changes nothing.
    void fail(const KeyOutcome& outcome)
    {
        if (outcome.ok())
            return;
        lastError_ = outcome.code;
        message_ = outcome.message;
    }
    bool failed() const { return lastError_ != code::kOk; }

    // Ends the call without a LONG result (also the end of a failed key lookup).
    HRESULT finish() const;
    // Ends the call after writing LastError to `result`.
    HRESULT finish(LONG* result) const;

private:
    REFCLSID clsid_;
    std::int32_t& lastError_;
    const char* message_ = nullptr;
};

// The single-key lookup of a member. On failure the code is recorded in the call and the
// session's libraries are released: the member then returns call.finish() at once,
// without writing its result.
bool findKey(KeySession& session, MemberCall& call);

// The stored text of an [in] BSTR (null reads as empty).
std::wstring_view bstrText(BSTR text);
// Hands a new BSTR with `text` (embedded NULs kept) to the caller; E_OUTOFMEMORY when it
// cannot be allocated (nothing is written then).
HRESULT handOutBstr(std::wstring_view text, BSTR* out);

} // namespace z7::com
