// Soak of the installer plug-in: every export of Plugin_PLW.dll called 200 times in one
// 32-bit process, directly with the installer's stack and variables, against a Firefox
// installation fixture (NSS stand-in, two profiles, a running test program named
// firefox.exe), a private registry key, files in a private folder and the prefix's hosts
// file (put back afterwards). Then the plug-in loaded and unloaded as often. The probe
// measures this process after a warm-up, between the exports and at the end.
//
//   z7_plugin_soak.exe [calls per export] [warm-up calls]

#include "child_process.h"
#include "firefox_fixture.h"
#include "nsis_abi.h"
#include "perf_support.h"
#include "plugin_harness.h"
#include "saved_hosts.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace z7;
using plw::test::PluginHarness;

// The private current-user key that every registry export here works on. setValue and createKey
// create it, the WriteReg exports fill it, and the end of wmain deletes it with its whole tree.
constexpr wchar_t kSoakKey[] = L"Software\\PlwSoak";
const std::wstring kLine = L"user_pref(\"security.plw.soak\", true);";
// FFox_RegPlugin and FFox_UnRegPlugin get the same key, so the registration made in the first run
// is the one the second run removes.
constexpr wchar_t kPluginKey[] = L"@korvanet.com/plwsoak,version=1";

// A test program named firefox.exe (the 32-bit holder, copied), running while the object
// lives.
class RunningFirefox {
public:
    // Copies plw_holder.exe into `folder` as firefox.exe and starts it. It then polls up to 200
    // times, 50 ms apart, for the event named with the child's process id, and waits up to 10 s
    // for that event. ready_ becomes true only when the event is signalled.
    explicit RunningFirefox(const std::wstring& folder)
    {
        const std::wstring bin = perf::programFolder();
        CopyFileW((bin + L"\\plw_holder.exe").c_str(), (folder + L"\\firefox.exe").c_str(), FALSE);
        child_ = std::make_unique<test::ChildProcess>((folder + L"\\firefox.exe").c_str(), L"");
        const std::wstring name = L"plw_holder_ready_" + std::to_wstring(child_->id());
        // A failed copy or start makes started() false, which ends the loop at once with ready_
        // still false.
        for (int i = 0; i < 200 && child_->started(); ++i) {
            const unique_handle event(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
            if (event) {
                ready_ = WaitForSingleObject(event.get(), 10000) == WAIT_OBJECT_0;
                break;
            }
            Sleep(50);
        }
    }
    bool ready() const { return ready_; }

private:
    std::unique_ptr<test::ChildProcess> child_;
    bool ready_ = false;
};

// Creates the key if needed, opening it with set access only, and writes one value. Failures are
// not reported, so the value may simply be absent.
void setValue(const wchar_t* name, DWORD type, const void* data, DWORD bytes)
{
    unique_hkey key;
    if (RegCreateKeyExW(
            HKEY_CURRENT_USER, kSoakKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr)
        == ERROR_SUCCESS)
        RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), bytes);
}

// The key is created and closed again at once when unique_hkey goes out of scope; creating a key
// that already exists just opens it.
void createKey(const std::wstring& path)
{
    unique_hkey key;
    RegCreateKeyExW(
        HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, key.put(), nullptr);
}

// Pairs an export with its preparation. prepare gets the call's 0-based index within the current
// run, and the index starts again at 0 for the measured run after warm-up.
struct Export {
    const char* name;
    // Before call i: readies what the call works on and gives its parameters.
    std::function<std::vector<std::wstring>(int)> prepare;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // _wtoi gives 0 for non-numeric text, and 0 means no calls at all; the defaults are 200 calls
    // and 10 warm-up calls.
    const int calls = argc > 1 ? _wtoi(argv[1]) : 200;
    const int warmUp = argc > 2 ? _wtoi(argv[2]) : 10;

    // Declared first, so it is destroyed after every later local, including on the early returns
    // below.
    plw::test::SavedHostsFile hosts;
    plw::test::FirefoxInstallation firefox;
    const std::wstring bin = perf::programFolder();
    // Copies nss3.dll from the program's nss folder into the fixture's program folder; without
    // that copy the run stops with exit code 1 before any export is called.
    if (!CopyFileW((bin + L"\\nss\\nss3.dll").c_str(),
            (firefox.firefoxFolder() + L"\\nss3.dll").c_str(), FALSE)) {
        std::fprintf(stderr, "z7_plugin_soak: the NSS stand-in is missing\n");
        return 1;
    }
    const auto profiles = firefox.writeProfiles(
        { { "PlwProfiles/p0.soak", "1" }, { "PlwProfiles/p1.other", std::nullopt } });
    // The line is already in the default profile: a running Firefox is left alone.
    const std::string lineAnsi(kLine.begin(), kLine.end());
    // The file gets a comment line and then kLine with CRLF endings; the test program is started
    // only after this write.
    plw::test::writeWholeFile(profiles[0] + L"\\prefs.js", "// prefs\r\n" + lineAnsi + "\r\n");
    // Exit code 1 unless the test program signalled its ready event.
    RunningFirefox running(firefox.root());
    if (!running.ready()) {
        std::fprintf(stderr, "z7_plugin_soak: the firefox.exe test program did not start\n");
        return 1;
    }
    const std::wstring work = firefox.root() + L"\\work";
    // The result is not checked; a folder that already exists serves as well.
    CreateDirectoryW(work.c_str(), nullptr);
    const std::wstring jsFile = work + L"\\plw_soak.js";
    plw::test::writeWholeFile(jsFile, "pref(\"plw.soak\", 1);\r\n");
    const std::wstring editFile = work + L"\\edit.txt";
    const std::wstring pluginFile = work + L"\\npplwsoak.dll";
    plw::test::writeWholeFile(pluginFile, "plug-in");
    // Passed to CheckATLVersion as it stands, with a version string.
    const std::wstring shellLink = L"{00021401-0000-0000-C000-000000000046}";

    const std::vector<Export> exports = {
        { "CheckATLVersion",
            [&](int) {
                return std::vector<std::wstring> { shellLink, L"99.0.0.1" };
            } },
        { "DeleteRegKey",
            [](int) {
                // Recreates the Gone subkey before each call, so every DeleteRegKey call has a key
                // to delete.
                createKey(std::wstring(kSoakKey) + L"\\Gone");
                return std::vector<std::wstring> { L"/x86", L"HKCU",
                    std::wstring(kSoakKey) + L"\\Gone", L"go" };
            } },
        { "DeleteRegValue",
            [](int) {
                const DWORD one = 1;
                // Recreates the DWORD value "gone" = 1 before each call, so every DeleteRegValue
                // call finds it.
                setValue(L"gone", REG_DWORD, &one, sizeof one);
                return std::vector<std::wstring> { L"/x86", L"HKCU", kSoakKey, L"gone", L"go" };
            } },
        { "FFox_AddP11Name",
            [](int) {
                return std::vector<std::wstring> { L"plwsoakp11.dll", L"PLW Soak Module" };
            } },
        { "FFox_AddRootCert", [](int) { return std::vector<std::wstring>(); } },
        { "FFox_CopyJSToPref", [&](int) { return std::vector<std::wstring> { jsFile }; } },
        { "FFox_CopyPref_ToJS", [&](int) { return std::vector<std::wstring> { kLine }; } },
        { "FFox_DelJSFilePref", [](int) { return std::vector<std::wstring> { L"plw_soak.js" }; } },
        { "FFox_PrefPath", [](int) { return std::vector<std::wstring>(); } },
        { "FFox_RegPlugin",
            [&](int) {
                return std::vector<std::wstring> { kPluginKey, L"PLW soak plug-in", pluginFile,
                    L"PLW soak", L"1.0.0.1", L"application/x-plw-soak" };
            } },
        { "FFox_UnRegPlugin", [](int) { return std::vector<std::wstring> { kPluginKey }; } },
        { "FindProc", [](int) { return std::vector<std::wstring> { L"plw_soak_none.exe" }; } },
        { "FindProc_firefox",
            [](int) {
                return std::vector<std::wstring> { kLine, L"Soak", L"Please close Firefox.",
                    L"unused" };
            } },
        { "GetDllOwnerProcName",
            [](int) {
                return std::vector<std::wstring> { L"plw_soak_none.dll", L"Soak",
                    L"Close these programs." };
            } },
        { "GetSysVersion", [](int) { return std::vector<std::wstring>(); } },
        { "IsSupport64", [](int) { return std::vector<std::wstring>(); } },
        { "MicroAddTrustSite",
            [](int) { return std::vector<std::wstring> { L"https://soak.example-bank.com.cn" }; } },
        { "ModifyFileData",
            [&](int) {
                // Rewritten before each call, so every call starts from the same two markers
                // rather than from the previous call's output.
                plw::test::writeWholeFile(editFile, "one [[cut]] two [[cut]]\r\nthree\r\n");
                return std::vector<std::wstring> { editFile, L"[[cut]]" };
            } },
        { "ModifyHostFile", [](int) { return std::vector<std::wstring>(); } },
        { "RWCreate",
            [&](int i) {
                // Alternates by index: i = 0 gives DIR after removing rwdir, i = 1 gives FILE
                // rw.txt, i = 2 gives DIR again. RemoveDirectoryW only removes an empty folder.
                if (i % 2)
                    return std::vector<std::wstring> { L"FILE", work + L"\\rw.txt" };
                RemoveDirectoryW((work + L"\\rwdir").c_str());
                return std::vector<std::wstring> { L"DIR", work + L"\\rwdir" };
            } },
        { "ReadRegBin",
            [](int) {
                // The list runs ReadReg* before WriteReg*. In the first warm-up pass the reads
                // find no values; in the measured pass they find the warm-up's last writes, for
                // example dword = 9 when warmUp is 10.
                return std::vector<std::wstring> { L"/x86", L"HKCU", kSoakKey, L"bin", L"go" };
            } },
        { "ReadRegDWORD",
            [](int) {
                return std::vector<std::wstring> { L"/x86", L"HKCU", kSoakKey, L"dword", L"go" };
            } },
        { "ReadRegStr",
            [](int) {
                return std::vector<std::wstring> { L"/x86", L"HKCU", kSoakKey, L"str", L"go" };
            } },
        { "WriteRegBin",
            [](int) {
                return std::vector<std::wstring> { L"/x86", L"/x64", L"HKCU", kSoakKey, L"bin",
                    L"0A1B2C3D", L"go" };
            } },
        { "WriteRegDWORD",
            [](int i) {
                // Writes the call index, so after 200 measured calls the value holds 199.
                return std::vector<std::wstring> { L"/x86", L"/x64", L"HKCU", kSoakKey, L"dword",
                    std::to_wstring(i), L"go" };
            } },
        { "WriteRegStr",
            [](int i) {
                return std::vector<std::wstring> { L"/x86", L"/x64", L"HKCU", kSoakKey, L"str",
                    L"text " + std::to_wstring(i), L"go" };
            } },
    };

    // 0 means success, 1 a setup or probe failure, and 3 that perf::flat rejected a before/after
    // pair.
    int status = 0;
    std::map<std::string, std::wstring> lastResults;
    // Names of exports already reported for leaving stack entries, so each one is reported once.
    std::set<std::string> leftOver;
    {
        // Scoped so this harness unloads the plug-in before the load/unload phase begins.
        PluginHarness plugin;
        if (!plugin.loaded()) {
            std::fprintf(stderr, "z7_plugin_soak: Plugin_PLW.dll did not load\n");
            return 1;
        }
        // Before each call it sets $R0 and $9 to "-", so an output the export does not write shows
        // as "-". It then pushes the prepared parameters and calls the export. Only the last
        // call's $R0 and $9 are kept.
        const auto callExport = [&](const Export& e, int n) {
            for (int i = 0; i < n; ++i) {
                plugin.setVariable(plw::nsis::kVariableR0, L"-");
                plugin.setVariable(plw::nsis::kVariable9, L"-");
                plugin.pushParameters(e.prepare(i));
                plugin.call(e.name);
                // insert().second is true only the first time a name is inserted, so the message
                // is printed once per export.
                if (!plugin.stack().empty() && leftOver.insert(e.name).second)
                    std::fprintf(stderr, "z7_plugin_soak: %s left entries on the stack\n", e.name);
            }
            lastResults[e.name] = plugin.variable(plw::nsis::kVariableR0) + L" / $9="
                + plugin.variable(plw::nsis::kVariable9);
        };
        // Every export runs warmUp times, in list order, before the first probe, so allocations
        // that happen once are not counted.
        for (const Export& e : exports)
            callExport(e, warmUp);

        const DWORD self = GetCurrentProcessId();
        const auto first = perf::probe(self);
        if (!first) {
            std::fprintf(stderr, "z7_plugin_soak: the probe failed\n");
            return 1;
        }
        perf::ProcessFigures before = *first;
        int total = 0;
        for (const Export& e : exports) {
            callExport(e, calls);
            total += calls;
            const auto after = perf::probe(self);
            if (!after)
                return 1;
            perf::printSoak(e.name, calls, { before, *after });
            std::printf("    last result: $R0=%ls\n", lastResults[e.name].c_str());
            before = *after;
        }
        perf::printSoak("SOAK plugin-exports", total, { *first, before });
        if (!perf::flat({ *first, before }))
            status = 3;
    }

    // Loaded and unloaded as an installer does around each call.
    {
        // Each call builds a harness, makes one call, and destroys the harness when the lambda
        // returns, so one iteration is one load and one unload.
        const auto loadOnce = [] {
            PluginHarness plugin;
            plugin.call("IsSupport64");
        };
        for (int i = 0; i < warmUp; ++i)
            loadOnce();
        // Only the measured loop lies between the two probes; the warm-up loads above fall outside
        // them.
        const auto start = perf::probe(GetCurrentProcessId());
        for (int i = 0; i < calls; ++i)
            loadOnce();
        const auto end = perf::probe(GetCurrentProcessId());
        if (!start || !end)
            return 1;
        perf::printSoak("SOAK plugin-load-unload", calls, { *start, *end });
        if (!perf::flat({ *start, *end }))
            status = 3;
    }

    // Removes the private key tree; the destructors restore the hosts file and remove the fixture
    // after the return.
    RegDeleteTreeW(HKEY_CURRENT_USER, kSoakKey);
    return status;
}
