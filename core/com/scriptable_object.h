// The frame of a creatable class that scripts call: an object that may be aggregated,
// with the dual interface `Interface` (IID `interfaceId`) served from the registered
// type library, error information for that interface, and object safety for scripting.
// `Derived` provides `static TypeInfoHolder& typeInfo()` and the interface's members.
#pragma once

#include "com_object.h"
#include "object_safety.h"
#include "type_info.h"

namespace z7::com {

template <typename Interface, const IID& interfaceId, typename Derived>
class ScriptableObject : public ObjectBase,
                         public DispatchImpl<Interface, Derived>,
                         public ISupportErrorInfo,
                         public IObjectSafety {
public:
    explicit ScriptableObject(IUnknown* outer)
        : ObjectBase(outer)
    {
    }

    // IUnknown of every interface: the controlling unknown's.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        return controllingUnknown()->QueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return controllingUnknown()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return controllingUnknown()->Release(); }

    // ISupportErrorInfo: S_OK for the dual interface only.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override
    {
        return IsEqualIID(iid, interfaceId) ? S_OK : S_FALSE;
    }

    // IObjectSafety: safe for untrusted callers and data.
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override
    {
        return safety_.get([this](REFIID i) { return answers(i); }, iid, supported, enabled);
    }
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override
    {
        return safety_.set([this](REFIID i) { return answers(i); }, iid, mask, enabled);
    }

protected:
    void* findInterface(REFIID iid) override
    {
        if (IsEqualIID(iid, interfaceId) || IsEqualIID(iid, IID_IDispatch))
            return static_cast<Interface*>(this);
        if (IsEqualIID(iid, IID_ISupportErrorInfo))
            return static_cast<ISupportErrorInfo*>(this);
        if (IsEqualIID(iid, IID_IObjectSafety))
            return static_cast<IObjectSafety*>(this);
        return nullptr;
    }

private:
    // Whether the object itself answers `iid` (its QueryInterface result).
    HRESULT answers(REFIID iid)
    {
        void* found = nullptr;
        const HRESULT result = ownQueryInterface(iid, &found);
        if (SUCCEEDED(result))
            static_cast<IUnknown*>(found)->Release();
        return result;
    }

    SafetyOptions safety_;
};

} // namespace z7::com
