/*
 * Caches one ITypeInfo per holder, loaded on the first get from the registered type library and
 * handed out with an added reference. release drops the cache, so the next get loads it again.
 */
#include "type_info.h"

#include "com_ptr.h"

#include <oleauto.h>

namespace z7::com {

HRESULT TypeInfoHolder::get(LCID locale, ITypeInfo** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!info_) {
        com_ptr<ITypeLib> library;
        HRESULT result = LoadRegTypeLib(libid_, major_, minor_, locale, library.put());
        // Falls back to the library's own locale when no registration matches the caller's locale.
        if (FAILED(result) && locale != libraryLocale_)
            result = LoadRegTypeLib(libid_, major_, minor_, libraryLocale_, library.put());
        if (FAILED(result))
            return result;
        com_ptr<ITypeInfo> info;
        result = library->GetTypeInfoOfGuid(iid_, info.put());
        if (FAILED(result))
            return result;
        // Another apartment may have loaded it meanwhile: keep the first one.
        ITypeInfo* loaded = info.get();
        // The cache holds its own reference, which the thread that loses the race releases.
        loaded->AddRef();
        if (InterlockedCompareExchangePointer(reinterpret_cast<void**>(&info_), loaded, nullptr)
            != nullptr)
            loaded->Release();
    }
    info_->AddRef();
    *out = info_;
    return S_OK;
}

void TypeInfoHolder::release()
{
    if (auto* old = static_cast<ITypeInfo*>(
            InterlockedExchangePointer(reinterpret_cast<void**>(&info_), nullptr)))
        old->Release();
}

} // namespace z7::com
