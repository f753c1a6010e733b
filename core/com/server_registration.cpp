#include "server_registration.h"

#include "com_module.h"
#include "com_ptr.h"
#include "script_registrar.h"

#include <oleauto.h>

namespace z7::com {
namespace {

std::map<std::string, std::wstring> withModule(
    const ServerScripts& scripts, const std::wstring& path)
{
    std::map<std::string, std::wstring> replacements = scripts.replacements;
    replacements["MODULE"] = path;
    return replacements;
}

HRESULT loadOwnTypeLibrary(const std::wstring& path, ITypeLib** out)
{
    return LoadTypeLibEx(path.c_str(), REGKIND_NONE, out);
}

} // namespace

HRESULT registerServer(const ServerScripts& scripts)
{
    ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
    const std::wstring path = modulePath();
    if (path.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    const auto replacements = withModule(scripts, path);
    for (UINT resource : scripts.resources) {
        const HRESULT result = applyScriptResource(moduleInstance(), resource, replacements, true);
        if (FAILED(result))
            return result;
    }
    com_ptr<ITypeLib> library;
    HRESULT result = loadOwnTypeLibrary(path, library.put());
    if (FAILED(result))
        return result;
    std::wstring pathCopy = path;
    return RegisterTypeLib(library.get(), pathCopy.data(), nullptr);
}

HRESULT unregisterServer(const ServerScripts& scripts)
{
    ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
    const std::wstring path = modulePath();
    if (path.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    // The keys first: a type library registration that is already gone must not keep
    // them in place.
    const auto replacements = withModule(scripts, path);
    for (auto it = scripts.resources.rbegin(); it != scripts.resources.rend(); ++it) {
        const HRESULT result = applyScriptResource(moduleInstance(), *it, replacements, false);
        if (FAILED(result))
            return result;
    }
    com_ptr<ITypeLib> library;
    HRESULT result = loadOwnTypeLibrary(path, library.put());
    if (FAILED(result))
        return result;
    TLIBATTR* attributes = nullptr;
    result = library->GetLibAttr(&attributes);
    if (FAILED(result))
        return result;
    const TLIBATTR a = *attributes;
    library->ReleaseTLibAttr(attributes);
    return UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
}

} // namespace z7::com
