// The four methods of the management object. Each one runs the single-key frame: the key
// is looked up (a failed lookup ends the call at once with its code, the result argument
// untouched), the work is done, the token library is released, the code is stored in
// the result and reported, and the PIN pad library, where bound, is released last.
#include "bank_pin.h"
#include "cert_logic.h"
#include "cert_store.h"
#include "key_session.h"
#include "member_call.h"
#include "pinpad_library.h"
#include "qmx_manage.h"
#include "thread_text.h"

#include <cstdint>
#include <optional>

namespace z7::manage {
namespace {

constexpr KeyOutcome kPinRefused { code::kBadParameter, message::kBadParameter };

// After a successful initialisation the key holds no certificate any more: every
// certificate in "MY" linked to the provider goes (its outcome is not tested).
void forgetProviderCertificates(const KeyOutcome& initialised)
{
    if (initialised.ok())
        removePersonalCertificates(kProviderName);
}

} // namespace

STDMETHODIMP CQMXManage::BankInitUsbkey(LONG* pulRet)
{
    if (!pulRet)
        return E_POINTER;
    // Bound before the lookup and released after the report.
    PadIndicatorBinding pad;
    std::int32_t code = code::kOk;
    com::MemberCall call(CLSID_QMXManage, code);
    KeySession session;
    if (!com::findKey(session, call))
        return call.finish();
    pad.setLanguage(session.languageIndex(), kPadLanguageIndex);
    const KeyOutcome outcome = session.initialiseWithPin(
        reinterpret_cast<const std::uint8_t*>(kDefaultPin), kDefaultPinLength);
    forgetProviderCertificates(outcome);
    call.fail(outcome);
    session.release();
    return call.finish(pulRet);
}

STDMETHODIMP CQMXManage::BankLogin(BSTR szUsbKeyPIN, LONG* pulRet)
{
    if (!pulRet)
        return E_POINTER;
    std::int32_t code = code::kOk;
    com::MemberCall call(CLSID_QMXManage, code);
    BankPin pin;
    // A refused PIN never reaches the key, so its tries stay as they are.
    if (!pin.take(szUsbKeyPIN)) {
        call.fail(kPinRefused);
        return call.finish(pulRet);
    }
    KeySession session;
    if (!com::findKey(session, call))
        return call.finish();
    call.fail(session.login(pin.data(), pin.size()));
    session.release();
    return call.finish(pulRet);
}

STDMETHODIMP CQMXManage::GetMediaID(BSTR* pszSN)
{
    if (!pszSN)
        return E_POINTER;
    std::int32_t code = code::kOk;
    com::MemberCall call(CLSID_QMXManage, code);
    KeySession session;
    if (!com::findKey(session, call))
        return call.finish();
    const std::string serial = session.serialNumber();
    session.release();
    return com::handOutBstr(com::widenThreadAnsi(serial), pszSN);
}

STDMETHODIMP CQMXManage::BankInitUsbkeyPad(LONG* pulRet)
{
    if (!pulRet)
        return E_POINTER;
    // Bound after the lookup and released after the report.
    std::optional<PadIndicatorBinding> pad;
    std::int32_t code = code::kOk;
    com::MemberCall call(CLSID_QMXManage, code);
    KeySession session;
    if (!com::findKey(session, call))
        return call.finish();
    pad.emplace();
    pad->setLanguage(session.languageIndex(), kPadLanguageIndex);
    const KeyOutcome outcome = session.initialiseOnPad(*pad);
    forgetProviderCertificates(outcome);
    call.fail(outcome);
    session.release();
    return call.finish(pulRet);
}

} // namespace z7::manage
