// PIN and card members that run the outside PIN pad library: the PIN change, and the
// initialisation whose new PIN the library collects itself.
#include "cert_logic.h"
#include "cert_store.h"
#include "control_session.h"
#include "pinpad_library.h"
#include "qmx_usbkey.h"

namespace z7::web {

STDMETHODIMP CQMXUSBKey::ChangePin(LONG* pulRet)
{
    if (!pulRet)
        return E_POINTER;
    com::MemberCall call(CLSID_QMXUSBKey, lastError_);
    KeySession session(controlModules());
    if (!findControlKey(session, call))
        return call.finish();
    // Declared after the session: released after the report, as the last step.
    PadIndicatorBinding pad;
    pad.setLanguage(session.languageIndex(), kPadLanguageIndex);
    call.fail(session.changePinOnPad(pad));
    session.release();
    return call.finish(pulRet);
}

STDMETHODIMP CQMXUSBKey::CustInitCard(LONG* pulRet)
{
    if (!pulRet)
        return E_POINTER;
    com::MemberCall call(CLSID_QMXUSBKey, lastError_);
    KeySession session(controlModules());
    if (!findControlKey(session, call))
        return call.finish();
    PadIndicatorBinding pad;
    pad.setLanguage(session.languageIndex(), kPadLanguageIndex);
    const KeyOutcome outcome = session.initialiseOnPad(pad);
    // The key is formatted: "MY" keeps no certificate linked to the provider. The
    // removal's outcome does not change the result.
    if (outcome.ok())
        removePersonalCertificates(kProviderName);
    call.fail(outcome);
    session.release();
    return call.finish(pulRet);
}

} // namespace z7::web
