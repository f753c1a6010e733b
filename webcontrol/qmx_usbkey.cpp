#include "qmx_usbkey.h"

namespace z7::web {
namespace {

constinit com::TypeInfoHolder g_typeInfo { LIBID_plw_qmxusbkeyLib, 1, 0, IID_IQMXUSBKey };

} // namespace

CQMXUSBKey::CQMXUSBKey(IUnknown* outer)
    : ObjectBase(outer)
{
}

com::TypeInfoHolder& CQMXUSBKey::typeInfo() { return g_typeInfo; }

STDMETHODIMP CQMXUSBKey::QueryInterface(REFIID iid, void** out)
{
    return controllingUnknown()->QueryInterface(iid, out);
}

STDMETHODIMP_(ULONG) CQMXUSBKey::AddRef() { return controllingUnknown()->AddRef(); }

STDMETHODIMP_(ULONG) CQMXUSBKey::Release() { return controllingUnknown()->Release(); }

void* CQMXUSBKey::findInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IQMXUSBKey) || IsEqualIID(iid, IID_IDispatch))
        return static_cast<IQMXUSBKey*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo))
        return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, IID_IObjectSafety))
        return static_cast<IObjectSafety*>(this);
    return nullptr;
}

HRESULT CQMXUSBKey::answers(REFIID iid)
{
    void* found = nullptr;
    const HRESULT result = ownQueryInterface(iid, &found);
    if (SUCCEEDED(result))
        static_cast<IUnknown*>(found)->Release();
    return result;
}

STDMETHODIMP CQMXUSBKey::get_LastError(LONG* pVal)
{
    if (!pVal)
        return E_POINTER;
    *pVal = lastError_;
    return S_OK;
}

STDMETHODIMP CQMXUSBKey::InterfaceSupportsErrorInfo(REFIID iid)
{
    return IsEqualIID(iid, IID_IQMXUSBKey) ? S_OK : S_FALSE;
}

STDMETHODIMP CQMXUSBKey::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled)
{
    return safety_.get([this](REFIID i) { return answers(i); }, iid, supported, enabled);
}

STDMETHODIMP CQMXUSBKey::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled)
{
    return safety_.set([this](REFIID i) { return answers(i); }, iid, mask, enabled);
}

} // namespace z7::web
