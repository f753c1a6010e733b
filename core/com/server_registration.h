// DllRegisterServer and DllUnregisterServer of an in-process server: its registry
// scripts (resources of type "REGISTRY", applied in order with %MODULE% and the given
// replacements) and the type library stored in the module as TYPELIB 1. The calling
// thread's locale is the system default (0x0800) for the duration.
#pragma once

#include <windows.h>

#include <vector>
#include <map>
#include <string>

namespace z7::com {

struct ServerScripts {
    std::vector<UINT> resources; // in registration order
    std::map<std::string, std::wstring> replacements; // besides MODULE
};

// Applies the scripts, then registers the type library. The first failure is returned
// as it is.
HRESULT registerServer(const ServerScripts& scripts);
// Removes what the scripts added, last script first, then unregisters the type library.
HRESULT unregisterServer(const ServerScripts& scripts);

// Switches the calling thread's locale for the lifetime of the object.
class ThreadLocaleScope {
public:
    explicit ThreadLocaleScope(LCID locale)
        : previous_(GetThreadLocale())
    {
        SetThreadLocale(locale);
    }
    ~ThreadLocaleScope() { SetThreadLocale(previous_); }
    ThreadLocaleScope(const ThreadLocaleScope&) = delete;
    ThreadLocaleScope& operator=(const ThreadLocaleScope&) = delete;

private:
    LCID previous_;
};

} // namespace z7::com
