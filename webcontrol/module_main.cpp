// The in-process server's entry points. DllMain only records the module's instance (and
// gives back what the runtime kept when the module is freed): the provider binding and
// the type information are made on first use and dropped when the module answers that it
// can be unloaded, never under the loader's lock.
#include "class_factory.h"
#include "com_module.h"
#include "module_unload.h"
#include "qmx_usbkey.h"
#include "server_csp.h"
#include "server_registration.h"

#include "resource.h"

namespace {

// Built per call: no static with a destructor to run at unload.
z7::com::ServerScripts scripts()
{
    return { { IDR_APPID_SCRIPT, IDR_CLASS_SCRIPT },
        { { "APPID", L"{4A905F7F-8C69-44AF-8169-377177C64DEC}" } } };
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        z7::com::setModuleInstance(instance);
    // A host that frees the module unused gets back what its runtime kept.
    z7::releaseRuntimeOnUnload(instance, reason, reserved);
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    const HRESULT result = z7::com::canUnloadNow();
    if (result == S_OK) {
        z7::web::CQMXUSBKey::typeInfo().release();
        z7::com::releaseServerCsp();
    }
    return result;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    return z7::com::getClassObject<z7::web::CQMXUSBKey>(clsid, CLSID_QMXUSBKey, iid, out);
}

STDAPI DllRegisterServer() { return z7::com::registerServer(scripts()); }

STDAPI DllUnregisterServer() { return z7::com::unregisterServer(scripts()); }
