// IObjectSafety of a control that declares itself safe for scripting by untrusted
// callers and with untrusted data (value 3) and registers no component categories.
// The current options start at 0 for every object.
#pragma once

#include "com_object.h"

#include <objsafe.h>

namespace z7::com {

inline constexpr DWORD kSafeOptions
    = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

// `answers(iid)`: QueryInterface of the object itself; its failure is what the
// methods return for an interface the object does not have.
class SafetyOptions {
public:
    template <typename QueryFn>
    HRESULT get(QueryFn answers, REFIID iid, DWORD* supported, DWORD* enabled) const
    {
        if (!supported || !enabled)
            return E_POINTER;
        const HRESULT found = answers(iid);
        if (FAILED(found)) {
            *supported = 0;
            *enabled = 0;
            return found;
        }
        *supported = kSafeOptions;
        *enabled = current_;
        return S_OK;
    }

    template <typename QueryFn> HRESULT set(QueryFn answers, REFIID iid, DWORD mask, DWORD enabled)
    {
        if (FAILED(answers(iid)))
            return E_NOINTERFACE;
        if (mask & ~kSafeOptions)
            return E_FAIL;
        current_ = (current_ & ~mask) | (mask & enabled);
        return S_OK;
    }

    DWORD current() const { return current_; }

private:
    DWORD current_ = 0;
};

} // namespace z7::com
