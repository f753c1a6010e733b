/*
 * Holds the type information shared by every CQMXUSBKey and the LastError getter, which reads the
 * code the other members record in lastError_.
 */
#include "qmx_usbkey.h"

namespace z7::web {
namespace {

constinit com::TypeInfoHolder g_typeInfo { LIBID_plw_qmxusbkeyLib, 1, 0, IID_IQMXUSBKey };

} // namespace

CQMXUSBKey::CQMXUSBKey(IUnknown* outer)
    : ScriptableObject(outer)
{
}

com::TypeInfoHolder& CQMXUSBKey::typeInfo() { return g_typeInfo; }

STDMETHODIMP CQMXUSBKey::get_LastError(LONG* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = lastError_;
    return S_OK;
}

} // namespace z7::web
