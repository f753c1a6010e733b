// The in-process server's entry points. The provider binding is made when a caller first
// asks for the class object, before any object exists.
#include "class_factory.h"
#include "qmx_manage.h"
#include "server_module.h"

#include "resource.h"

namespace {

constexpr wchar_t kAppId[] = L"{3DAEFD6D-AC93-4717-ACFD-34E5F1F09E64}";

z7::com::ServerScripts scripts()
{
    return z7::com::serverScripts(IDR_APPID_SCRIPT, IDR_CLASS_SCRIPT, kAppId);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    return z7::com::serverDllMain(instance, reason, reserved);
}

STDAPI DllCanUnloadNow() { return z7::com::canUnloadServer<z7::manage::CQMXManage>(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    z7::com::serverCsp();
    return z7::com::getClassObject<z7::manage::CQMXManage>(clsid, CLSID_QMXManage, iid, out);
}

STDAPI DllRegisterServer() { return z7::com::registerServer(scripts()); }

STDAPI DllUnregisterServer() { return z7::com::unregisterServer(scripts()); }
