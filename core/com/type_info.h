// IDispatch served from a registered type library: the type information of one dual
// interface is loaded from the type library registered under its LIBID and version (for
// the caller's locale, else for the library's own locale) the first time a caller needs
// it, then kept until the module answers that it can be unloaded. Late-bound calls
// therefore work only after registration; DISPIDs, names and the member table come from
// the IDL alone.
#pragma once

#include <oaidl.h>

namespace z7::com {

class TypeInfoHolder {
public:
    // `libraryLocale`: the locale the library is registered under. The system finds a
    // library for a caller's locale only under that locale, its language or locale 0, so
    // a library registered for another locale (0x409) is looked up under it next.
    constexpr TypeInfoHolder(
        const GUID& libid, WORD major, WORD minor, const IID& iid, LCID libraryLocale = 0)
        : libid_(libid)
        , major_(major)
        , minor_(minor)
        , iid_(iid)
        , libraryLocale_(libraryLocale)
    {
    }
    TypeInfoHolder(const TypeInfoHolder&) = delete;
    TypeInfoHolder& operator=(const TypeInfoHolder&) = delete;

    // A new reference to the interface's type information; loaded on first use.
    HRESULT get(LCID locale, ITypeInfo** out);
    // Drops the kept type information. Call it only where the loader's lock is not held
    // (DllCanUnloadNow), never from a static destructor.
    void release();

private:
    const GUID& libid_;
    WORD major_;
    WORD minor_;
    const IID& iid_;
    LCID libraryLocale_;
    // Raw on purpose: a static holder has nothing to run when the module unloads.
    ITypeInfo* info_ = nullptr;
};

// IDispatch of the dual interface `Interface`, from `holder()`'s type information.
// `Derived` provides `static TypeInfoHolder& typeInfo()`.
template <typename Interface, typename Derived> class DispatchImpl : public Interface {
public:
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        return Derived::typeInfo().get(locale, out);
    }
    STDMETHODIMP GetIDsOfNames(
        REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = nullptr;
        HRESULT result = Derived::typeInfo().get(locale, &info);
        if (FAILED(result))
            return result;
        result = info->GetIDsOfNames(names, count, ids);
        info->Release();
        return result;
    }
    STDMETHODIMP Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
        VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override
    {
        if (!IsEqualIID(iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = nullptr;
        HRESULT outcome = Derived::typeInfo().get(locale, &info);
        if (FAILED(outcome))
            return outcome;
        outcome = info->Invoke(static_cast<Interface*>(this), member, flags, parameters, result,
            exception, argumentError);
        info->Release();
        return outcome;
    }
};

} // namespace z7::com
