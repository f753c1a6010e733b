#include "module_folder.h"

#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace z7::csp {

HINSTANCE moduleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

std::wstring moduleFolder()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n
            = GetModuleFileNameW(moduleInstance(), path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return L".";
        if (n < path.size()) {
            std::wstring file(path.data(), n);
            const auto slash = file.find_last_of(L"\\/");
            return slash == std::wstring::npos ? std::wstring(L".") : file.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace z7::csp
