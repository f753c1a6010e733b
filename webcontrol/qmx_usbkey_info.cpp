// Key information members: the serial number of the one key, and the installed
// versions (which do not touch the key).
#include "cert_logic.h"
#include "control_session.h"
#include "installed_versions.h"
#include "qmx_usbkey.h"

namespace z7::web {
namespace {

constexpr KeyOutcome kVersionMissing { code::kNotFound, message::kNotFound };

// Widens each byte of the provider name to one wide character. Example: version "1.0" gives the
// provider name, then "||", then "1.0".
std::wstring cspInfoText(const std::wstring& version)
{
    std::wstring text;
    for (const char* c = kProviderName; *c; ++c)
        text += static_cast<wchar_t>(*c);
    return text + L"||" + version;
}

} // namespace

STDMETHODIMP CQMXUSBKey::GetMediaID(BSTR* pszSN)
{
    return runOnKey(lastError_, pszSN,
        [](KeySession& session, com::MemberCall&) -> std::optional<std::wstring> {
            return widenThreadAnsi(session.serialNumber());
        });
}

STDMETHODIMP CQMXUSBKey::GetVersion(BSTR* pszVersion)
{
    // Checked before the MemberCall exists, so a null out-pointer ends the call with E_POINTER
    // alone.
    if (!pszVersion)
        return E_POINTER;
    // No key is looked up: the version comes from the installed software, so this member works
    // with no key present.
    com::MemberCall call(CLSID_QMXUSBKey, lastError_);
    const std::optional<std::wstring> version = installedVersion(kKeySoftwareVersionValue);
    if (!version) {
        call.fail(kVersionMissing);
        return call.finish();
    }
    return com::handOutBstr(*version, pszVersion);
}

STDMETHODIMP CQMXUSBKey::GetCSPInfo(BSTR /*szSN: accepted and ignored*/, BSTR* pszCSPVersion)
{
    if (!pszCSPVersion)
        return E_POINTER;
    // Same shape as GetVersion, reading the provider's installed version instead.
    com::MemberCall call(CLSID_QMXUSBKey, lastError_);
    const std::optional<std::wstring> version = installedVersion(kCspVersionValue);
    if (!version) {
        call.fail(kVersionMissing);
        return call.finish();
    }
    return com::handOutBstr(cspInfoText(*version), pszCSPVersion);
}

} // namespace z7::web
