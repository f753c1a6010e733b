// Process, module and system queries called by a real installer: FindProc on running
// 32-bit and 64-bit test programs, GetDllOwnerProcName with its question box driven from
// here, GetSysVersion and IsSupport64, CheckATLVersion on controls with version resources.

#include "holder_process.h"
#include "installer_run.h"
#include "question_box.h"

#include <gtest/gtest.h>

#include <optional>

namespace plw::test {
namespace {

using z7::test::TempFolder;
using z7::test::binFolder;

TEST(ProcessQueriesThroughInstaller, FindProcFindsRunningProgramsOfBothBitnesses)
{
    // Both holders must be running before the installer starts, because FindProc is asked about
    // each program by its executable name alone.
    Holder holder32(L"plw_holder.exe", {});
    Holder holder64(L"x64\\plw_holder64.exe", {});
    ASSERT_TRUE(holder32.ready());
    ASSERT_TRUE(holder64.ready());
    ASSERT_TRUE(holder32.isWow64());
    ASSERT_FALSE(holder64.isWow64()); // its modules cannot be walked from a 32-bit process

    // Upper-case and mixed-case names are both expected to find their program, so matching ignores
    // case. The 64-bit holder is found by name even though its modules cannot be walked. The two
    // long names sit on either side of 260 characters: the 260-character name gives "0" like any
    // unknown program, while the 261-character one gives the same "632" as an empty name or no
    // parameter at all.
    const std::vector<PluginCall> calls = {
        { L"FindProc", { L"PLW_HOLDER.EXE" } },
        { L"FindProc", { L"PLW_HOLDER64.EXE" } },
        { L"FindProc", { L"plw_Holder64.exe" } },
        { L"FindProc", { L"NO_SUCH_PLW.EXE" } },
        { L"FindProc", { L"" } },
        { L"FindProc", { std::wstring(257, L'a') + L".exe" } }, // 261 characters
        { L"FindProc", { std::wstring(256, L'a') + L".exe" } }, // 260 characters
        { L"FindProc", {} },
    };
    const auto results = runInstaller(calls);
    const wchar_t* expected[] = { L"1", L"1", L"1", L"0", L"632", L"632", L"0", L"632" };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Failure messages show only the first 30 characters of the parameter, so the long names
        // stay readable; the call given no parameter is labelled "(none)".
        EXPECT_EQ(narrow(results[i].r0), narrow(expected[i])) << narrow(calls[i].parameters.empty() ? L"(none)" : calls[i].parameters[0].substr(0, 30));
        // Every FindProc call, including the one given no parameter, must leave left at 0.
        EXPECT_EQ(results[i].left, 0);
    }
}

// Copies of plw_owned.dll sit in three temporary folders, so each holder loads the module from
// paths of its own. start32 and start64 only EXPECT the holder to be ready, so a test goes on
// running even when a holder fails to start.
class ModuleOwnersThroughInstaller : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two copies of one module (names differing in case) in the 32-bit holder, a
        // 64-bit module of the same name in the 64-bit holder.
        const std::wstring bin = binFolder();
        // Passing FALSE lets CopyFileW overwrite a file of the same name already in the folder.
        ASSERT_TRUE(CopyFileW((bin + L"\\plw_owned.dll").c_str(), (first_.path() + L"\\plw_owned.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW((bin + L"\\plw_owned.dll").c_str(), (second_.path() + L"\\PLW_OWNED.DLL").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW((bin + L"\\x64\\plw_owned.dll").c_str(), (third_.path() + L"\\plw_owned.dll").c_str(), FALSE));
    }

    // Both copies go to the one 32-bit process, so that process holds the module twice and must
    // still be listed only once.
    std::unique_ptr<Holder> start32()
    {
        auto holder = std::make_unique<Holder>(L"plw_holder.exe",
            std::vector<std::wstring> { first_.path() + L"\\plw_owned.dll", second_.path() + L"\\PLW_OWNED.DLL" });
        EXPECT_TRUE(holder->ready());
        return holder;
    }
    std::unique_ptr<Holder> start64()
    {
        auto holder = std::make_unique<Holder>(L"x64\\plw_holder64.exe",
            std::vector<std::wstring> { third_.path() + L"\\plw_owned.dll" });
        EXPECT_TRUE(holder->ready());
        return holder;
    }

    static PluginCall ownersCall(const std::wstring& caption)
    {
        // The module is asked for in a spelling that matches neither copy, so owners must be found
        // regardless of case. The second parameter is the box caption and the third the text
        // heading the list.
        return { L"GetDllOwnerProcName", { L"Plw_Owned.dll", caption, L"Close these programs:" } };
    }

    // Separate folders are needed because the two 32-bit copies differ only in case and could not
    // share one folder.
    TempFolder first_ { L"plw-owned-a" };
    TempFolder second_ { L"plw-owned-b" };
    TempFolder third_ { L"plw-owned-c" };
};

TEST_F(ModuleOwnersThroughInstaller, ListsEachOwnerOnceAndCancelEnds)
{
    auto holder32 = start32();
    auto holder64 = start64();
    // The caption carries this process's id, so waitForBox finds the box of this run and not one
    // opened by another test process.
    const std::wstring caption = L"PLW owners " + std::to_wstring(GetCurrentProcessId());
    InstallerRun run({ ownersCall(caption) });
    // The installer runs while the test waits for its box and answers it; the call results are
    // only available from run.finish().
    const HWND box = waitForBox(caption);
    ASSERT_TRUE(box);
    // The 32-bit owner once, with its path on a line of its own; nothing about the
    // 64-bit one, whose modules cannot be seen from the installer.
    EXPECT_EQ(narrow(boxText(box)), narrow(L"Close these programs:\n\n" + binFolder() + L"\\plw_holder.exe\n"));
    // Cancel ends the call with "CANCEL" even though the owner is still running.
    answer(box, IDCANCEL);
    const auto results = run.finish();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].r0, L"CANCEL");
    EXPECT_EQ(results[0].left, 0);
}

TEST_F(ModuleOwnersThroughInstaller, OkAsksAgainUntilTheOwnersHaveEnded)
{
    auto holder32 = start32();
    const std::wstring caption = L"PLW owners again " + std::to_wstring(GetCurrentProcessId());
    InstallerRun run({ ownersCall(caption) });
    const HWND box = waitForBox(caption);
    ASSERT_TRUE(box);
    // Answering OK while the owner still runs must bring back a box with the same caption.
    answer(box, IDOK);
    const HWND again = waitForBox(caption, box);
    ASSERT_TRUE(again) << "the box did not come back while the owner runs";
    // Ending the holder before the second OK means the next check finds no owner, so the call ends
    // with "OK".
    holder32.reset();
    answer(again, IDOK);
    const auto results = run.finish();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].r0, L"OK");
}

TEST_F(ModuleOwnersThroughInstaller, NoVisibleOwnerMeansOkWithoutAsking)
{
    // Only the 64-bit holder runs, and its module cannot be seen from the installer, so no box
    // appears and runInstaller can finish without an answer. The second call, given no parameters,
    // must also return "OK".
    auto holder64 = start64();
    const auto results = runInstaller({ ownersCall(L"PLW no owners"), { L"GetDllOwnerProcName", {} } });
    EXPECT_EQ(results[0].r0, L"OK");
    EXPECT_EQ(results[1].r0, L"OK");
}

// The prefix's own version, then versions set for the installer program alone.
TEST(SystemQueriesThroughInstaller, VersionNameAndWow64)
{
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // RtlGetVersion is taken from ntdll because it reports the version without the manifest-based
    // adjustment that GetVersionEx applies.
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "RtlGetVersion")));
    ASSERT_TRUE(rtlGetVersion);
    OSVERSIONINFOW prefix {};
    prefix.dwOSVersionInfoSize = sizeof prefix;
    rtlGetVersion(&prefix);
    // A major version of 6 is expected to be named "Vista" and 10 "unknown"; any other major
    // version gives "?".
    const std::wstring prefixName = prefix.dwMajorVersion == 6 ? L"Vista"
        : prefix.dwMajorVersion == 10                          ? L"unknown"
                                                               : L"?";
    const std::vector<PluginCall> calls = { { L"GetSysVersion", {} }, { L"IsSupport64", {} } };
    auto results = runInstaller(calls);
    // On failure the message shows the prefix's version as major.minor.
    EXPECT_EQ(results[0].r0, prefixName) << prefix.dwMajorVersion << "." << prefix.dwMinorVersion;
    EXPECT_EQ(results[1].r0, L"1");

    // Wine reads per-program settings from AppDefaults under the program's name, here kDriverName,
    // so a Version set there changes only what the installer program is told.
    const std::wstring settings = std::wstring(L"Software\\Wine\\AppDefaults\\") + kDriverName;
    const struct {
        const wchar_t* wineVersion;
        const wchar_t* name;
    } cases[] = { { L"winxp", L"XP" }, { L"win2003", L"2003" }, { L"win10", L"unknown" } };
    for (const auto& c : cases) {
        z7::unique_hkey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, settings.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      key.put(), nullptr),
            ERROR_SUCCESS);
        // The size counts the terminating null; for example "winxp" takes (5 + 1) * 2 = 12 bytes.
        RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.wineVersion),
            static_cast<DWORD>((wcslen(c.wineVersion) + 1) * sizeof(wchar_t)));
        results = runInstaller(calls);
        // The key is removed before the checks, so a failed expectation cannot leave the setting
        // behind for the next case or test.
        RegDeleteTreeW(HKEY_CURRENT_USER, settings.c_str());
        EXPECT_EQ(results[0].r0, c.name) << narrow(c.wineVersion);
        // IsSupport64 must keep answering "1" whatever version the installer is told.
        EXPECT_EQ(results[1].r0, L"1") << narrow(c.wineVersion);
    }
}

// Each class in kClasses gets a CLSID entry whose InprocServer32 default value names a file.
// kUnregistered is never written, so CheckATLVersion also meets a class with no entry at all.
class ControlVersionThroughInstaller : public ::testing::Test {
protected:
    static constexpr const wchar_t* kClasses[] = {
        L"{5D1C3A52-6E1B-4C07-9E55-3A1F7C0B2015}", // product version text "2, 0, 1, 5"
        L"{5D1C3A52-6E1B-4C07-9E55-3A1F7C0B3001}", // "3.0.0.1"
        L"{5D1C3A52-6E1B-4C07-9E55-3A1F7C0B0000}", // a file without version resource
        L"{5D1C3A52-6E1B-4C07-9E55-3A1F7C0B0404}", // a file that does not exist
    };
    static constexpr const wchar_t* kUnregistered = L"{5D1C3A52-6E1B-4C07-9E55-3A1F7C0BFFFF}";

    void SetUp() override
    {
        const std::wstring bin = binFolder();
        // files is indexed alongside kClasses, so the two arrays must stay in the same order.
        const std::wstring files[] = { bin + L"\\plw_version_2015.dll", bin + L"\\plw_version_3001.dll",
            bin + L"\\plw_owned.dll", bin + L"\\plw_no_such_control.dll" };
        for (std::size_t i = 0; i < std::size(kClasses); ++i) {
            z7::unique_hkey key;
            const std::wstring path = std::wstring(L"CLSID\\") + kClasses[i] + L"\\InprocServer32";
            ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          key.put(), nullptr),
                ERROR_SUCCESS);
            // A nullptr value name writes the key's default value, which is where the server path
            // is stored.
            RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(files[i].c_str()),
                static_cast<DWORD>((files[i].size() + 1) * sizeof(wchar_t)));
        }
    }
    void TearDown() override
    {
        z7::unique_hkey classes;
        // Only the kClasses subtrees are removed; CLSID itself stays.
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_ALL_ACCESS, classes.put()) == ERROR_SUCCESS)
            for (const wchar_t* id : kClasses)
                RegDeleteTreeW(classes.get(), id);
    }
};

TEST_F(ControlVersionThroughInstaller, OneWhenMissingOrOlder)
{
    const struct {
        const wchar_t* classId;
        const wchar_t* version;
        const wchar_t* result;
    } cases[] = {
        { kClasses[0], L"2.0.1.5", L"0" },
        { kClasses[0], L"2,0,1,6", L"1" },
        { kClasses[0], L"1.9.9.9", L"0" },
        { kClasses[0], L"2.0.1", L"0" },
        { kClasses[0], L"10.0.0.0", L"1" },
        { kClasses[1], L"2.0.0.5", L"0" }, // a newer control with a smaller build number
        { kClasses[1], L"3.0.0.2", L"1" },
        { kClasses[2], L"0.0.0.0", L"0" },
        { kClasses[2], L"0.0.0.1", L"1" },
        { kClasses[3], L"1.0.0.0", L"1" },
        { kUnregistered, L"0.0.0.0", L"1" },
    };
    // All cases go to one installer run, so results[i] pairs with cases[i].
    std::vector<PluginCall> calls;
    for (const auto& c : cases)
        calls.push_back({ L"CheckATLVersion", { c.classId, c.version } });
    const auto results = runInstaller(calls);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(results[i].r0, cases[i].result) << narrow(cases[i].classId) << " " << narrow(cases[i].version);
        EXPECT_EQ(results[i].left, 0);
    }
}

} // namespace
} // namespace plw::test
