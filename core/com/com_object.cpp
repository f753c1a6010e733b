#include "com_object.h"

namespace z7::com {

ObjectBase::ObjectBase(IUnknown* outer)
    : outer_(outer ? outer : &inner_)
{
}

STDMETHODIMP ObjectBase::Inner::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = IsEqualIID(iid, IID_IUnknown) ? static_cast<IUnknown*>(this) : owner_.findInterface(iid);
    if (!*out)
        return E_NOINTERFACE;
    // The reference goes to the object whichever pointer was handed out: through the
    // controlling unknown for interfaces, to the inner identity for IUnknown.
    if (*out == this)
        AddRef();
    else
        static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ObjectBase::Inner::AddRef() { return ++owner_.references_; }

STDMETHODIMP_(ULONG) ObjectBase::Inner::Release()
{
    const ULONG left = --owner_.references_;
    if (left == 0)
        delete &owner_;
    return left;
}

} // namespace z7::com
