// CQMXUSBKey, the one creatable class of the web key control (coclass QMXUSBKey): the
// dual interface IQMXUSBKey served from the registered type library, error information
// for it, and object safety for scripting. Each member is one self-contained call:
// LastError is reset, the key (where needed) is found and released again, and a failure
// is reported once with its code and text.
#pragma once

#include "plw_qmxusbkey.h"
#include "scriptable_object.h"

#include <cstdint>

namespace z7::web {

class CQMXUSBKey final : public com::ScriptableObject<IQMXUSBKey, IID_IQMXUSBKey, CQMXUSBKey> {
public:
    explicit CQMXUSBKey(IUnknown* outer);

    // The type information behind IDispatch (LIBID version 1.0).
    static com::TypeInfoHolder& typeInfo();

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

private:
    std::int32_t lastError_ = 0;
};

} // namespace z7::web
