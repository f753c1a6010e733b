// The class factory of one creatable class, and DllGetClassObject for it. `T` derives
// from ObjectBase and is constructed from its aggregator's unknown (or null).
#pragma once

#include "com_module.h"
#include "com_object.h"

#include <unknwn.h>

#include <atomic>
#include <new>

namespace z7::com {

template <typename T> class ClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // An aggregator can only ask for the inner unknown.
        if (outer && !IsEqualIID(iid, IID_IUnknown))
            return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) T(outer);
        if (!object)
            return E_OUTOFMEMORY;
        IUnknown* inner = object->innerUnknown();
        inner->AddRef();
        const HRESULT result = inner->QueryInterface(iid, out);
        inner->Release(); // frees the object when the interface was refused
        return result;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            lockModule();
        else
            unlockModule();
        return S_OK;
    }

private:
    ModuleLock moduleLock_;
    std::atomic<ULONG> references_ { 0 };
};

// DllGetClassObject for a module with the one class `T` registered under `clsid`.
template <typename T>
HRESULT getClassObject(REFCLSID wanted, REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(wanted, clsid))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassFactory<T>();
    if (!factory)
        return E_OUTOFMEMORY;
    factory->AddRef();
    const HRESULT result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
}

} // namespace z7::com
