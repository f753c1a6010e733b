// PIN and card members. The PIN change, and the initialisation whose new PIN the outside
// PIN pad library collects itself, run that library; the check-and-initialise asks for
// the current PIN on the control's own soft keyboard and formats the key with it.
#include "browser_window.h"
#include "cert_logic.h"
#include "cert_store.h"
#include "control_language.h"
#include "control_session.h"
#include "deployment.h"
#include "init_record.h"
#include "pad_indicator.h"
#include "pinpad_library.h"
#include "qmx_usbkey.h"
#include "secure_buffer.h"

namespace z7::web {
namespace {

// The soft keyboard's parameter block, zeroed before use and wiped on every path out.
class WipedPadParam {
public:
    WipedPadParam() { secureWipe(&block_, sizeof block_); }
    ~WipedPadParam() { secureWipe(&block_, sizeof block_); }
    WipedPadParam(const WipedPadParam&) = delete;
    WipedPadParam& operator=(const WipedPadParam&) = delete;
    PadParam& get() { return block_; }

private:
    PadParam block_;
};

// Formats the key with the PIN just verified on the pad; the token library's result.
TokenResult formatWithPin(const KeySession& session, const PadParam& block)
{
    std::uint8_t record[kInitRecordSize];
    buildInitRecord(record, deployment::kInitKey.data(), block.pin, block.pinLength);
    const TokenResult result = session.token().initToken(session.slot(), record);
    secureWipe(record, sizeof record);
    return result;
}

} // namespace

STDMETHODIMP CQMXUSBKey::ChangePin(LONG* pulRet)
{
    // Bound after the lookup and released after the report, as the last step.
    std::optional<PadIndicatorBinding> pad;
    return runOnKey(lastError_, pulRet, [&pad](KeySession& session, com::MemberCall& call) {
        pad.emplace();
        pad->setLanguage(session.languageIndex(), kPadLanguageIndex);
        call.fail(session.changePinOnPad(*pad));
    });
}

STDMETHODIMP CQMXUSBKey::CustInitCard(LONG* pulRet)
{
    // Bound after the lookup and released after the report, as the last step.
    std::optional<PadIndicatorBinding> pad;
    return runOnKey(lastError_, pulRet, [&pad](KeySession& session, com::MemberCall& call) {
        pad.emplace();
        pad->setLanguage(session.languageIndex(), kPadLanguageIndex);
        const KeyOutcome outcome = session.initialiseOnPad(*pad);
        // The key is formatted: "MY" keeps no certificate linked to the provider. The
        // removal's outcome does not change the result.
        if (outcome.ok())
            removePersonalCertificates(kProviderName);
        call.fail(outcome);
    });
}

STDMETHODIMP CQMXUSBKey::CustCheckAndInitCard(LONG* pulRet)
{
    return runOnKey(lastError_, pulRet, [](KeySession& session, com::MemberCall& call) {
        WipedPadParam param;
        PadParam& block = param.get();
        block.size = sizeof(PadParam);
        block.flags |= kPadFlagCloseKeys;
        block.useType = PadUseCheckPin;
        block.verifyArg1 = session.slot();
        block.verifyArg2 = 0;
        block.minPinLength = kPadMinPin;
        block.maxPinLength = kPadMaxPin;

        const HWND owner = FindParentWindow();
        CPadIndicatorEX pad(owner);
        setUiLanguageFromIndex(session.languageIndex());
        const auto entered = static_cast<TokenResult>(
            pad.Run(nullptr, session.token().login, pad_key::Full, &block, owner));
        if (entered != token::kOk) {
            // -100 cancelled, -105 timed out; a blocked PIN and anything else -300.
            call.fail(mapPadInitResult(entered));
        } else if (formatWithPin(session, block) != token::kOk) {
            call.fail({ code::kOther, message::kOtherDot });
        } else {
            // Neither store keeps a certificate linked to the provider; the removals'
            // outcomes do not change the result.
            removeCertificates(kProviderName, kStorePersonal, nullptr, 0);
            removeCertificates(kProviderName, kStoreSm2, nullptr, 0);
        }
        secureWipe(&block, sizeof block);
    });
}

} // namespace z7::web
