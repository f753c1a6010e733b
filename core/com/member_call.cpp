/*
 * Finishes members' calls, handing a nonzero LastError with its text to reportOutcome, runs the
 * single-key lookup, and moves text between BSTRs and wide string views.
 */
#include "member_call.h"

#include "key_session.h"

#include <oleauto.h>

namespace z7::com {

HRESULT MemberCall::finish() const
{
    if (lastError_ == code::kOk)
        return S_OK;
    return reportOutcome(clsid_, KeyOutcome { lastError_, message_ });
}

HRESULT MemberCall::finish(LONG* result) const
{
    if (result)
        *result = lastError_;
    return finish();
}

bool findKey(KeySession& session, MemberCall& call)
{
    const KeyOutcome found = session.findSingleKey();
    if (found.ok())
        return true;
    session.release();
    call.fail(found);
    return false;
}

std::wstring_view bstrText(BSTR text)
{
    return text ? std::wstring_view(text, SysStringLen(text)) : std::wstring_view();
}

HRESULT handOutBstr(std::wstring_view text, BSTR* out)
{
    // Lengths whose byte size would pass 0x7FFFFFFF are refused before the count is narrowed to
    // UINT for SysAllocStringLen.
    if (text.size() > 0x7FFFFFFF / sizeof(wchar_t))
        return E_OUTOFMEMORY;
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy)
        return E_OUTOFMEMORY;
    *out = copy;
    return S_OK;
}

} // namespace z7::com
