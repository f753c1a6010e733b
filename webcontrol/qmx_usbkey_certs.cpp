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
    if (!pulRet)
        return E_POINTER;
    com::MemberCall call(CLSID_QMXUSBKey, lastError_);
    KeySession session(controlModules());
    if (!findControlKey(session, call))
        return call.finish();
    const std::string deviceName = device_record::readText(
        session.record(), device_record::full::kDeviceName, device_record::kDeviceNameLength);
    registerKeyCertificates(com::serverCsp(), session.slot(), deviceName);
    session.release();
    return call.finish(pulRet);
}

STDMETHODIMP CQMXUSBKey::UnRegisterCert(LONG* pulRet)
{
    if (!pulRet)
        return E_POINTER;
    com::MemberCall call(CLSID_QMXUSBKey, lastError_);
    KeySession session(controlModules());
    if (!findControlKey(session, call))
        return call.finish();
    // Every certificate in "MY" linked to the provider, whichever key it came from;
    // the outcome does not change the result.
    removePersonalCertificates(kProviderName);
    session.release();
    return call.finish(pulRet);
}

} // namespace z7::web
