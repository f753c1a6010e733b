#include "qmx_manage.h"

namespace z7::manage {
namespace {

// The library is registered for US English (0x409) only; callers asking in any other
// locale get it too.
constinit com::TypeInfoHolder g_typeInfo { LIBID_plw_qmxmanageLib, 1, 0, IID_IQMXManage, 0x0409 };

} // namespace

CQMXManage::CQMXManage(IUnknown* outer)
    : ObjectBase(outer)
{
}

com::TypeInfoHolder& CQMXManage::typeInfo() { return g_typeInfo; }

STDMETHODIMP CQMXManage::QueryInterface(REFIID iid, void** out)
{
    return controllingUnknown()->QueryInterface(iid, out);
}

STDMETHODIMP_(ULONG) CQMXManage::AddRef() { return controllingUnknown()->AddRef(); }

STDMETHODIMP_(ULONG) CQMXManage::Release() { return controllingUnknown()->Release(); }

void* CQMXManage::findInterface(REFIID iid)
{
    if (IsEqualIID(iid, IID_IQMXManage) || IsEqualIID(iid, IID_IDispatch))
        return static_cast<IQMXManage*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo))
        return static_cast<ISupportErrorInfo*>(this);
    if (IsEqualIID(iid, IID_IObjectSafety))
        return static_cast<IObjectSafety*>(this);
    return nullptr;
}

HRESULT CQMXManage::answers(REFIID iid)
{
    void* found = nullptr;
    const HRESULT result = ownQueryInterface(iid, &found);
    if (SUCCEEDED(result))
        static_cast<IUnknown*>(found)->Release();
    return result;
}

STDMETHODIMP CQMXManage::InterfaceSupportsErrorInfo(REFIID iid)
{
    return IsEqualIID(iid, IID_IQMXManage) ? S_OK : S_FALSE;
}

STDMETHODIMP CQMXManage::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled)
{
    return safety_.get([this](REFIID i) { return answers(i); }, iid, supported, enabled);
}

STDMETHODIMP CQMXManage::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled)
{
    return safety_.set([this](REFIID i) { return answers(i); }, iid, mask, enabled);
}

} // namespace z7::manage
