// The in-process server's entry points. DllMain only records the module's instance (and
// gives back what the runtime kept when the module is freed). The provider binding is
// made when a caller first asks for the class object, before any object exists, and
// dropped with the type information when the module answers that it can be unloaded:
// never under the loader's lock.
#include "class_factory.h"
#include "com_module.h"
#include "module_unload.h"
#include "qmx_manage.h"
#include "server_csp.h"
#include "server_registration.h"

#include "resource.h"

namespace {

// Built per call: no static with a destructor to run at unload.
z7::com::ServerScripts scripts()
{
    return { { IDR_APPID_SCRIPT, IDR_CLASS_SCRIPT },
        { { "APPID", L"{3DAEFD6D-AC93-4717-ACFD-34E5F1F09E64}" } } };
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
        z7::manage::CQMXManage::typeInfo().release();
        z7::com::releaseServerCsp();
    }
    return result;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    z7::com::serverCsp();
    return z7::com::getClassObject<z7::manage::CQMXManage>(clsid, CLSID_QMXManage, iid, out);
}

STDAPI DllRegisterServer() { return z7::com::registerServer(scripts()); }

STDAPI DllUnregisterServer() { return z7::com::unregisterServer(scripts()); }
