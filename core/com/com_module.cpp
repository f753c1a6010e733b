/*
 * Records the instance handle given from DllMain and keeps one atomic count of holders;
 * canUnloadNow reports S_OK only while that count is zero.
 */
#include "com_module.h"

#include <atomic>

namespace z7::com {
namespace {

// Plain storage with trivial destruction: nothing runs at unload.
HINSTANCE g_instance = nullptr;
std::atomic<long> g_locks { 0 };

} // namespace

void setModuleInstance(HINSTANCE instance) { g_instance = instance; }

HINSTANCE moduleInstance() { return g_instance; }

std::wstring modulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n
            = GetModuleFileNameW(g_instance, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // A read that fills the whole buffer may be cut short, so the buffer doubles from MAX_PATH
        // until the path fits, giving up past 32768 characters.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

void lockModule() { ++g_locks; }

void unlockModule() { --g_locks; }

long moduleLocks() { return g_locks.load(); }

HRESULT canUnloadNow() { return g_locks.load() == 0 ? S_OK : S_FALSE; }

} // namespace z7::com
