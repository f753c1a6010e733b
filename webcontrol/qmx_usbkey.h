// CQMXUSBKey, the one creatable class of the web key control (coclass QMXUSBKey): the
// dual interface IQMXUSBKey served from the registered type library, error information
// for it, and object safety for scripting. Each member is one self-contained call:
// LastError is reset, the key (where needed) is found and released again, and a failure
// is reported once with its code and text.
#pragma once

#include "com_object.h"
#include "object_safety.h"
#include "plw_qmxusbkey.h"
#include "type_info.h"

#include <cstdint>

namespace z7::web {

class CQMXUSBKey final : public com::ObjectBase,
                         public com::DispatchImpl<IQMXUSBKey, CQMXUSBKey>,
                         public ISupportErrorInfo,
                         public IObjectSafety {
public:
    explicit CQMXUSBKey(IUnknown* outer);

    // The type information behind IDispatch (LIBID version 1.0).
    static com::TypeInfoHolder& typeInfo();

    // IUnknown of every interface: the controlling unknown's.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IQMXUSBKey, in the order of its function table.
    STDMETHODIMP get_LastError(LONG* pVal) override;
    STDMETHODIMP GetMediaID(BSTR* pszSN) override;
    STDMETHODIMP GetVersion(BSTR* pszVersion) override;
    STDMETHODIMP GetCSPInfo(BSTR szSN, BSTR* pszCSPVersion) override;
    STDMETHODIMP RegisterCert(LONG* pulRet) override;
    STDMETHODIMP CustInitCard(LONG* pulRet) override;
    STDMETHODIMP ChangePin(LONG* pulRet) override;
    STDMETHODIMP GetCharsetList(BSTR* pszList) override;
    STDMETHODIMP GetLanguageList(BSTR* pszList) override;
    STDMETHODIMP SetLanguage(BSTR szLang, LONG* pulRet) override;
    STDMETHODIMP SetWarningMsg(BSTR szMsg, LONG* pulRet) override;
    STDMETHODIMP UnRegisterCert(LONG* pulRet) override;
    STDMETHODIMP CustCheckAndInitCard(LONG* pulRet) override;

    // ISupportErrorInfo: S_OK for IQMXUSBKey only.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

    // IObjectSafety: safe for untrusted callers and data.
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

protected:
    void* findInterface(REFIID iid) override;

private:
    // Whether the object itself answers `iid` (its QueryInterface result).
    HRESULT answers(REFIID iid);
    std::int32_t lastError_ = 0;
    com::SafetyOptions safety_;
};

} // namespace z7::web
