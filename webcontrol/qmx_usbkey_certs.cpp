// Certificate members: the key's certificates into the user's stores and out again.
#include "cert_logic.h"
#include "cert_store.h"
#include "control_session.h"
#include "device_record.h"
#include "key_certificates.h"
#include "qmx_usbkey.h"
#include "server_csp.h"

namespace z7::web {

STDMETHODIMP CQMXUSBKey::RegisterCert(LONG* pulRet)
{
    return runOnKey(lastError_, pulRet, [](KeySession& session, com::MemberCall&) {
        const std::string deviceName = device_record::readText(
            session.record(), device_record::full::kDeviceName, device_record::kDeviceNameLength);
        registerKeyCertificates(com::serverCsp(), session.slot(), deviceName);
    });
}

STDMETHODIMP CQMXUSBKey::UnRegisterCert(LONG* pulRet)
{
    return runOnKey(lastError_, pulRet, [](KeySession&, com::MemberCall&) {
        // Every certificate in "MY" linked to the provider, whichever key it came from;
        // the outcome does not change the result.
        removePersonalCertificates(kProviderName);
    });
}

} // namespace z7::web
