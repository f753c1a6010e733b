// What the entry points of the suite's in-process servers share; each server's exported
// functions forward here with its one class. DllMain only records the module's instance
// (and gives back what the runtime kept when the module is freed): the provider binding
// and the type information are made on first use and dropped when the module answers
// that it can be unloaded, never under the loader's lock.
#pragma once

#include "com_module.h"
#include "module_unload.h"
#include "server_csp.h"
#include "server_registration.h"

#include <windows.h>

namespace z7::com {

inline BOOL serverDllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        setModuleInstance(instance);
    // A host that frees the module unused gets back what its runtime kept.
    releaseRuntimeOnUnload(instance, reason, reserved);
    return TRUE;
}

// DllCanUnloadNow of a server whose class is `T`: when nothing holds the module, the
// class's type information and the provider binding go.
template <typename T> HRESULT canUnloadServer()
{
    const HRESULT result = canUnloadNow();
    if (result == S_OK) {
        T::typeInfo().release();
        releaseServerCsp();
    }
    return result;
}

// The registry scripts of a server: its AppID's, then its class's, with %APPID% set.
// Built per call: no static with a destructor to run at unload.
inline ServerScripts serverScripts(UINT appidScript, UINT classScript, const wchar_t* appid)
{
    return { { appidScript, classScript }, { { "APPID", appid } } };
}

} // namespace z7::com
