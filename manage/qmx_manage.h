// CQMXManage, the one creatable class of the bank management object (coclass
// QMXManage): the dual interface IQMXManage served from the registered type library,
// error information for it, and object safety for scripting. The object has no state of
// its own: each method finds the one key, works, releases it again and reports a failure
// once with its code and text.
#pragma once

#include "plw_qmxmanage.h"
#include "scriptable_object.h"

namespace z7::manage {

class CQMXManage final : public com::ScriptableObject<IQMXManage, IID_IQMXManage, CQMXManage> {
public:
    explicit CQMXManage(IUnknown* outer);

    // The type information behind IDispatch (LIBID version 1.0).
    static com::TypeInfoHolder& typeInfo();

    // IQMXManage, in the order of its function table.
    STDMETHODIMP BankInitUsbkey(LONG* pulRet) override;
    STDMETHODIMP BankLogin(BSTR szUsbKeyPIN, LONG* pulRet) override;
    STDMETHODIMP GetMediaID(BSTR* pszSN) override;
    STDMETHODIMP BankInitUsbkeyPad(LONG* pulRet) override;
};

} // namespace z7::manage
