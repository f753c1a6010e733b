// Test stand-in for the system's Internet Security Manager, registered for the current
// user under its class identifier while a test runs: an in-process server whose object
// appends every call it receives to "%TEMP%\plw_zone_calls.txt".

#include <windows.h>
#include <urlmon.h>

#include <fstream>
#include <string>

namespace {

void record(const std::string& line)
{
    // The file is opened in append mode on every call, so each line lands after any written
    // earlier in this process or by earlier loads of the module; the temporary folder path that
    // GetTempPathA returns already ends in a backslash.
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::ofstream out(std::string(temp) + "plw_zone_calls.txt", std::ios::binary | std::ios::app);
    out << line << "\r\n";
}

// Each wide character below 128 is kept as one byte and any other becomes '?', so a pattern of
// L"aé" is recorded as "a?"; a null pointer gives an empty string.
std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += static_cast<char>(*text < 128 ? *text : '?');
    return out;
}

// Counts live ZoneManager objects; DllCanUnloadNow reports S_OK only while this is zero.
LONG g_objects = 0;

class ZoneManager final : public IInternetSecurityManager {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Both IUnknown and IInternetSecurityManager return the same pointer, and a successful
        // query adds a reference the caller must release.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IInternetSecurityManager)) {
            *out = static_cast<IInternetSecurityManager*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        // The last release writes "released" and lowers g_objects before deleting, so the log
        // shows each object's end.
        if (left == 0) {
            record("released");
            InterlockedDecrement(&g_objects);
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE SetSecuritySite(IInternetSecurityMgrSite*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSecuritySite(IInternetSecurityMgrSite**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MapUrlToZone(LPCWSTR, DWORD*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSecurityId(LPCWSTR, BYTE*, DWORD*, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ProcessUrlAction(LPCWSTR, DWORD, BYTE*, DWORD, BYTE*, DWORD, DWORD, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryCustomPolicy(LPCWSTR, REFGUID, BYTE**, DWORD*, BYTE*, DWORD, DWORD) override
    {
        return E_NOTIMPL;
    }
    // The only member that does work: it writes its three arguments as one line, e.g. zone 2,
    // pattern L"ab", flags 0 gives "SetZoneMapping(2,ab,0)", and reports success.
    HRESULT STDMETHODCALLTYPE SetZoneMapping(DWORD zone, LPCWSTR pattern, DWORD flags) override
    {
        record("SetZoneMapping(" + std::to_string(zone) + "," + narrow(pattern) + "," + std::to_string(flags) + ")");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetZoneMappings(DWORD, IEnumString**, DWORD) override { return E_NOTIMPL; }

private:
    virtual ~ZoneManager() = default;
    // Starts at 1 for the creator's reference; CreateInstance drops that one after its own query.
    LONG refs_ = 1;
};

class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is one static object, so its reference count is not tracked and it is never
    // deleted.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* manager = new ZoneManager;
        InterlockedIncrement(&g_objects);
        record("created");
        // A successful query raises the count to 2 and the Release below leaves the caller holding
        // the only reference; a failed query leaves 1, so the Release deletes the object at once
        // and logs "released".
        const HRESULT status = manager->QueryInterface(iid, out);
        manager->Release();
        return status;
    }
    // Server locks are not counted, so unloading depends on g_objects alone.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

} // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID, REFIID iid, void** out)
{
    // The class identifier is ignored: the same factory is handed out for whatever class is asked
    // for.
    return g_factory.QueryInterface(iid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return g_objects == 0 ? S_OK : S_FALSE;
}
