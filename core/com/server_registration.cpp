#include "server_registration.h"

#include "com_module.h"
#include "com_ptr.h"
#include "script_registrar.h"

#include <oleauto.h>

#include <algorithm>

namespace z7::com {
namespace {

std::map<std::string, std::wstring> withModule(
    const ServerScripts& scripts, const std::wstring& path)
{
    std::map<std::string, std::wstring> replacements = scripts.replacements;
    replacements["MODULE"] = path;
    return replacements;
}

// The steps both directions share, under the system's default locale: the scripts are
// applied (in order when adding, last first when removing), then the module's own type
// library is loaded and handed to `finish` with the module's path. The first failure
// ends it and is returned as it is.
template <typename Finish>
HRESULT applyServerScripts(const ServerScripts& scripts, bool add, Finish finish)
{
    ThreadLocaleScope locale(LOCALE_SYSTEM_DEFAULT);
    const std::wstring path = modulePath();
    if (path.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    const auto replacements = withModule(scripts, path);
    std::vector<UINT> order = scripts.resources;
    if (!add)
        std::reverse(order.begin(), order.end());
    for (UINT resource : order) {
        const HRESULT result = applyScriptResource(moduleInstance(), resource, replacements, add);
        if (FAILED(result))
            return result;
    }
    com_ptr<ITypeLib> library;
    const HRESULT result = LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.put());
    if (FAILED(result))
        return result;
    return finish(library.get(), path);
}

} // namespace

HRESULT registerServer(const ServerScripts& scripts)
{
    return applyServerScripts(scripts, true, [](ITypeLib* library, std::wstring path) {
        return RegisterTypeLib(library, path.data(), nullptr);
    });
}

HRESULT unregisterServer(const ServerScripts& scripts)
{
    // The keys first: a type library registration that is already gone must not keep
    // them in place.
    return applyServerScripts(scripts, false, [](ITypeLib* library, const std::wstring&) {
        TLIBATTR* attributes = nullptr;
        const HRESULT result = library->GetLibAttr(&attributes);
        if (FAILED(result))
            return result;
        const TLIBATTR a = *attributes;
        library->ReleaseTLibAttr(attributes);
        return UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
    });
}

} // namespace z7::com
