// CQMXManage, the one creatable class of the bank management object (coclass
// QMXManage): the dual interface IQMXManage served from the registered type library,
// error information for it, and object safety for scripting. The object has no state of
// its own: each method finds the one key, works, releases it again and reports a failure
// once with its code and text.
#pragma once

#include "com_object.h"
#include "object_safety.h"
#include "plw_qmxmanage.h"
#include "type_info.h"

namespace z7::manage {

class CQMXManage final : public com::ObjectBase,
                         public com::DispatchImpl<IQMXManage, CQMXManage>,
                         public ISupportErrorInfo,
                         public IObjectSafety {
public:
    explicit CQMXManage(IUnknown* outer);

    // The type information behind IDispatch (LIBID version 1.0).
    static com::TypeInfoHolder& typeInfo();

    // IUnknown of every interface: the controlling unknown's.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IQMXManage, in the order of its function table.
    STDMETHODIMP BankInitUsbkey(LONG* pulRet) override;
    STDMETHODIMP BankLogin(BSTR szUsbKeyPIN, LONG* pulRet) override;
    STDMETHODIMP GetMediaID(BSTR* pszSN) override;
    STDMETHODIMP BankInitUsbkeyPad(LONG* pulRet) override;

    // ISupportErrorInfo: S_OK for IQMXManage only.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

    // IObjectSafety: safe for untrusted callers and data.
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

protected:
    void* findInterface(REFIID iid) override;

private:
    // Whether the object itself answers `iid` (its QueryInterface result).
    HRESULT answers(REFIID iid);

    com::SafetyOptions safety_;
};

} // namespace z7::manage
