// The in-process server's entry points.
#include "class_factory.h"
#include "qmx_usbkey.h"
#include "server_module.h"

#include "resource.h"

namespace {

// The AppID handed to the registration scripts.
constexpr wchar_t kAppId[] = L"{4A905F7F-8C69-44AF-8169-377177C64DEC}";

// Built afresh for each registration and unregistration, from the two script resources and the
// AppID.
z7::com::ServerScripts scripts()
{
    return z7::com::serverScripts(IDR_APPID_SCRIPT, IDR_CLASS_SCRIPT, kAppId);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    return z7::com::serverDllMain(instance, reason, reserved);
}

STDAPI DllCanUnloadNow() { return z7::com::canUnloadServer<z7::web::CQMXUSBKey>(); }

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    // The requested class and the control's class are both handed on, so only CQMXUSBKey's factory
    // can be served.
    return z7::com::getClassObject<z7::web::CQMXUSBKey>(clsid, CLSID_QMXUSBKey, iid, out);
}

STDAPI DllRegisterServer() { return z7::com::registerServer(scripts()); }

STDAPI DllUnregisterServer() { return z7::com::unregisterServer(scripts()); }
