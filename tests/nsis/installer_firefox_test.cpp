// The Firefox exports called by a real installer against a Firefox made for the test:
// preference lines in the profiles, the question about a running Firefox (with a 32-bit
// and a 64-bit test program named firefox.exe), default-preferences files, the Firefox
// plug-in registration and the trusted site.

#include "firefox_fixture.h"
#include "installer_run.h"
#include "question_box.h"

#include <gtest/gtest.h>

#include <shlobj.h>

namespace plw::test {
namespace {

using z7::test::TempFolder;
using z7::test::binFolder;

const std::wstring kLine = L"user_pref(\"security.plw.enabled\", true);";
const std::string kLineAnsi = "user_pref(\"security.plw.enabled\", true);";

PluginCall findFirefox(const std::wstring& caption)
{
    return { L"FindProc_firefox", { kLine, caption, L"Please close Firefox.", L"unused" } };
}

TEST(FirefoxThroughInstaller, PrefPathOfTheCurrentInstallationOrEmpty)
{
    {
        FirefoxInstallation firefox;
        const auto results = runInstaller({ { L"FFox_PrefPath", {} } });
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(narrow(results[0].r0), narrow(firefox.firefoxPrefs()));
    }
    FirefoxInstallation none(false);
    const auto results = runInstaller({ { L"FFox_PrefPath", {} } });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].r0, L"");
}

TEST(FirefoxThroughInstaller, CopyPrefAppendsToEveryProfileUpToTheFirstWithoutPath)
{
    FirefoxInstallation firefox;
    const auto folders = firefox.writeProfiles({
        { "PlwProfiles/a.default", "1" }, // relative, with a prefs.js
        { "PlwProfiles/b.other", std::nullopt }, // relative, no prefs.js yet
        { "PlwAbsolute", "0", true }, // absolute
        { std::nullopt, std::nullopt }, // no Path: the list ends here
        { "PlwProfiles/e.after", std::nullopt },
    });
    ASSERT_TRUE(writeWholeFile(folders[0] + L"\\prefs.js", "# Mozilla User Preferences\r\n"));
    const auto results = runInstaller({ { L"FFox_CopyPref_ToJS", { kLine } } });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].left, 0);
    EXPECT_EQ(readWholeFile(folders[0] + L"\\prefs.js"), "# Mozilla User Preferences\r\n\r\n" + kLineAnsi);
    EXPECT_EQ(readWholeFile(folders[1] + L"\\prefs.js"), "\r\n" + kLineAnsi);
    EXPECT_EQ(readWholeFile(folders[2] + L"\\prefs.js"), "\r\n" + kLineAnsi);
    EXPECT_FALSE(readWholeFile(folders[4] + L"\\prefs.js"));
}

TEST(FirefoxThroughInstaller, CopyPrefCutsALongLineTo260Bytes)
{
    FirefoxInstallation firefox;
    const auto folders = firefox.writeProfiles({ { "PlwProfiles/a.default", "1" } });
    const auto results = runInstaller({ { L"FFox_CopyPref_ToJS", { std::wstring(400, L'x') } } });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(readWholeFile(folders[0] + L"\\prefs.js"), "\r\n" + std::string(260, 'x'));
}

// Hundreds of sections are all served; a "Path" longer than the profile reader's buffer
// names no folder and is skipped; a prefs.js that Firefox holds open is left as it was.
TEST(FirefoxThroughInstaller, CopyPrefOverManyProfilesAndUnusableOnes)
{
    FirefoxInstallation firefox;
    std::vector<ProfileEntry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back({ "PlwProfiles/p" + std::to_string(i), std::nullopt });
    entries[100] = { "PlwProfiles/" + std::string(300, 'l'), std::nullopt };
    const auto folders = firefox.writeProfiles(entries);
    ASSERT_TRUE(writeWholeFile(folders[7] + L"\\prefs.js", "held"));
    z7::unique_file held(CreateFileW((folders[7] + L"\\prefs.js").c_str(), GENERIC_READ, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const auto results = runInstaller({ { L"FFox_CopyPref_ToJS", { kLine } } });
    ASSERT_EQ(results.size(), 1u);
    held.reset();
    EXPECT_EQ(readWholeFile(folders[7] + L"\\prefs.js"), "held");
    for (const int i : { 0, 99, 101, 299 })
        EXPECT_EQ(readWholeFile(folders[i] + L"\\prefs.js"), "\r\n" + kLineAnsi) << i;
}

// A 64 MiB prefs.js with the line near its end: found while Firefox runs; the copy is gone
// and the profile file untouched.
TEST(FirefoxThroughInstaller, FindProcSearchesALargePrefsFile)
{
    RunningFirefox running(false);
    ASSERT_TRUE(running.ready());
    FirefoxInstallation firefox;
    const auto folders = firefox.writeProfiles({ { "PlwProfiles/big", "1" } });
    std::string big(64u << 20, 'p');
    big.replace(big.size() - 200, kLineAnsi.size() + 2, "\r\n" + kLineAnsi);
    ASSERT_TRUE(writeWholeFile(folders[0] + L"\\prefs.js", big));
    const auto results = runInstaller({ findFirefox(L"unused") });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].var9, L"0");
    EXPECT_FALSE(readWholeFile(folders[0] + L"\\prefs_plw_qmx.js"));
    EXPECT_EQ(readWholeFile(folders[0] + L"\\prefs.js")->size(), big.size());
}

TEST(FirefoxThroughInstaller, FindProcWithoutARunningFirefoxIsZero)
{
    FirefoxInstallation firefox;
    firefox.writeProfiles({ { "PlwProfiles/a.default", "1" } });
    const auto results = runInstaller({ findFirefox(L"unused") });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].var9, L"0");
    EXPECT_EQ(results[0].left, 0);
}

// The default profile decides: the one of two marked "Default=1", the only one without.
TEST(FirefoxThroughInstaller, FindProcLooksOnlyAtTheDefaultProfile)
{
    RunningFirefox running(false);
    ASSERT_TRUE(running.ready());
    {
        FirefoxInstallation firefox;
        const auto folders = firefox.writeProfiles({ { "PlwProfiles/a.other", std::nullopt },
            { "PlwProfiles/b.default", "1" } });
        ASSERT_TRUE(writeWholeFile(folders[1] + L"\\prefs.js", "// prefs\r\n" + kLineAnsi + "\r\n"));
        const auto results = runInstaller({ findFirefox(L"unused") });
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].var9, L"0");
        EXPECT_FALSE(readWholeFile(folders[1] + L"\\prefs_plw_qmx.js"));
    }
    FirefoxInstallation firefox;
    const auto folders = firefox.writeProfiles({ { "PlwProfiles/only", std::nullopt } });
    ASSERT_TRUE(writeWholeFile(folders[0] + L"\\prefs.js", "x\r\n" + kLineAnsi));
    const auto results = runInstaller({ findFirefox(L"unused") });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].var9, L"0");
}

// The line at the very start of the file has no line break before it: not found, so the
// box comes; Cancel gives 2 and leaves Firefox running; OK ends it (32-bit and 64-bit).
TEST(FirefoxThroughInstaller, FindProcAsksToCloseFirefox)
{
    FirefoxInstallation firefox;
    const auto folders = firefox.writeProfiles({ { "PlwProfiles/a.default", "1" } });
    ASSERT_TRUE(writeWholeFile(folders[0] + L"\\prefs.js", kLineAnsi + "\r\n"));
    for (const bool x64 : { false, true }) {
        RunningFirefox running(x64);
        ASSERT_TRUE(running.ready());
        const std::wstring caption = L"PLW Firefox " + std::to_wstring(GetCurrentProcessId());
        {
            InstallerRun run({ findFirefox(caption) });
            const HWND box = waitForBox(caption);
            ASSERT_TRUE(box);
            EXPECT_EQ(narrow(boxText(box)), "Please close Firefox.\n\n");
            answer(box, IDCANCEL);
            const auto results = run.finish();
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].var9, L"2");
            EXPECT_FALSE(running.ended());
        }
        InstallerRun run({ findFirefox(caption) });
        const HWND box = waitForBox(caption);
        ASSERT_TRUE(box);
        answer(box, IDOK);
        const auto results = run.finish();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].var9, L"1") << (x64 ? "64-bit" : "32-bit");
        EXPECT_TRUE(running.ended());
        EXPECT_FALSE(readWholeFile(folders[0] + L"\\prefs_plw_qmx.js"));
    }
}

TEST(FirefoxThroughInstaller, CopyAndDeleteTheDefaultPreferencesFile)
{
    FirefoxInstallation firefox;
    TempFolder source(L"plw-ffsrc");
    TempFolder target(L"plw-fftarget");
    const std::wstring file = source.path() + L"\\plw-prefs.js";
    ASSERT_TRUE(writeWholeFile(file, "pref(\"plw\", 1);\r\n"));
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Korvanet\\193Z7_PLW", L"FFPrefPath", REG_SZ,
        target.path().c_str(), static_cast<DWORD>((target.path().size() + 1) * sizeof(wchar_t)));

    auto results = runInstaller({ { L"FFox_CopyJSToPref", { file } } });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].r0, L"1");
    EXPECT_EQ(readWholeFile(target.path() + L"\\plw-prefs.js"), "pref(\"plw\", 1);\r\n");
    EXPECT_EQ(readWholeFile(firefox.firefoxPrefs() + L"\\plw-prefs.js"), "pref(\"plw\", 1);\r\n");
    EXPECT_EQ(readWholeFile(firefox.auroraPrefs() + L"\\plw-prefs.js"), "pref(\"plw\", 1);\r\n");
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Korvanet\\193Z7_PLW", L"FFPrefPath",
                  RRF_RT_ANY, nullptr, nullptr, nullptr),
        ERROR_FILE_NOT_FOUND);

    // A name without a backslash is taken whole (here relative to the installer's folder,
    // where there is no such file).
    results = runInstaller({ { L"FFox_CopyJSToPref", { L"plw-missing.js" } },
        { L"FFox_DelJSFilePref", { L"plw-prefs.js" } }, { L"FFox_DelJSFilePref", { L"plw-prefs.js" } } });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].r0, L"0");
    EXPECT_EQ(results[1].r0, L"1");
    EXPECT_EQ(results[2].r0, L"0");
    EXPECT_FALSE(readWholeFile(firefox.firefoxPrefs() + L"\\plw-prefs.js"));
    EXPECT_FALSE(readWholeFile(firefox.auroraPrefs() + L"\\plw-prefs.js"));

    // Without any installation $R0 keeps its value.
    FirefoxInstallation none(false);
    results = runInstaller({ { L"FFox_CopyJSToPref", { file } } });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].r0, kUntouched);
}

// Registry values longer than the plug-in's 260-byte buffers count as missing: the
// installation they name is left out, the others are still served; 259 bytes are taken
// whole. "FFPrefPath" is read whole: a directory too long to copy into is only cleared.
TEST(FirefoxThroughInstaller, RegistryValuesLongerThanTheirBuffers)
{
    TempFolder source(L"plw-ffsrc");
    const std::wstring file = source.path() + L"\\plw-prefs.js";
    ASSERT_TRUE(writeWholeFile(file, "pref(\"plw\", 1);\r\n"));
    const std::wstring settings = L"Software\\Korvanet\\193Z7_PLW";
    enum class Found { None, Fixture, Written }; // what FFox_PrefPath names
    const struct {
        const char* name;
        HKEY root;
        std::wstring key;
        const wchar_t* value;
        std::size_t bytes; // ASCII text: the fixture's folder, then 'v' up to this length
        Found prefPath;
        bool intoFirefox;
        bool intoAurora;
    } cases[] = {
        { "CurrentVersion of 260 bytes", HKEY_LOCAL_MACHINE, FirefoxInstallation::firefoxKey(),
            L"CurrentVersion", 260, Found::None, true, true },
        { "CurrentVersion of 5000 bytes", HKEY_LOCAL_MACHINE, FirefoxInstallation::firefoxKey(),
            L"CurrentVersion", 5000, Found::None, true, true },
        { "Firefox's Install Directory of 259 bytes", HKEY_LOCAL_MACHINE,
            FirefoxInstallation::firefoxMainKey(), L"Install Directory", 259, Found::Written, false,
            true },
        { "Firefox's Install Directory of 260 bytes", HKEY_LOCAL_MACHINE,
            FirefoxInstallation::firefoxMainKey(), L"Install Directory", 260, Found::None, false,
            true },
        { "Aurora's Install Directory of 5000 bytes", HKEY_LOCAL_MACHINE,
            FirefoxInstallation::auroraMainKey(), L"Install Directory", 5000, Found::Fixture, true,
            false },
        { "FFPrefPath of 400 bytes", HKEY_CURRENT_USER, settings, L"FFPrefPath", 400,
            Found::Fixture, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FirefoxInstallation firefox;
        std::wstring text = firefox.root() + L"\\";
        text.resize(c.bytes, L'v');
        ASSERT_EQ(RegSetKeyValueW(c.root, c.key.c_str(), c.value, REG_SZ, text.c_str(),
                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
        const auto results
            = runInstaller({ { L"FFox_PrefPath", {} }, { L"FFox_CopyJSToPref", { file } } });
        RegDeleteKeyValueW(HKEY_CURRENT_USER, settings.c_str(), L"FFPrefPath");
        ASSERT_EQ(results.size(), 2u);
        const std::wstring expected = c.prefPath == Found::None ? L""
            : c.prefPath == Found::Fixture                      ? firefox.firefoxPrefs()
                                                                : text + L"\\defaults\\pref";
        EXPECT_EQ(narrow(results[0].r0), narrow(expected));
        EXPECT_EQ(
            readWholeFile(firefox.firefoxPrefs() + L"\\plw-prefs.js").has_value(), c.intoFirefox);
        EXPECT_EQ(
            readWholeFile(firefox.auroraPrefs() + L"\\plw-prefs.js").has_value(), c.intoAurora);
        EXPECT_EQ(results[1].r0, L"1");
    }
}

// Texts the ANSI code page cannot hold. profiles.ini (here in UTF-16) names folders whose
// names reach the plug-in with those characters replaced: the profiles are skipped, their
// prefs.js kept, the next still served. A preference line is written with the code page's
// replacement and still cut at 260 bytes.
TEST(FirefoxThroughInstaller, TextsOutsideTheAnsiCodePage)
{
    const std::wstring foreign = kForeignText;
    const auto replaced = foreignTextInAnsi();
    if (!replaced)
        GTEST_SKIP() << "the ANSI code page holds the characters";
    FirefoxInstallation firefox;
    const std::wstring relative = firefox.mozillaFolder() + L"\\PlwProfiles\\rel" + foreign;
    const std::wstring absolute = firefox.mozillaFolder() + L"\\PlwProfiles\\abs" + foreign;
    const std::wstring plain = firefox.mozillaFolder() + L"\\PlwProfiles\\plain";
    for (const auto& folder : { relative, absolute, plain })
        ASSERT_EQ(SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(writeWholeFile(relative + L"\\prefs.js", "kept"));
    ASSERT_TRUE(writeWholeFile(absolute + L"\\prefs.js", "kept"));
    firefox.writeProfilesIni(L"[Profile0]\r\nIsRelative=1\r\nPath=PlwProfiles/rel" + foreign
        + L"\r\n\r\n[Profile1]\r\nIsRelative=0\r\nPath=" + absolute
        + L"\r\n\r\n[Profile2]\r\nIsRelative=1\r\nPath=PlwProfiles/plain\r\n");

    const auto results = runInstaller(
        { { L"FFox_CopyPref_ToJS", { L"user_pref(\"plw\", \"" + foreign + L"\");" } },
            { L"FFox_CopyPref_ToJS", { std::wstring(258, L'x') + foreign + L"yy" } } });
    ASSERT_EQ(results.size(), 2u);
    const std::string& ansi = *replaced;
    EXPECT_EQ(readWholeFile(plain + L"\\prefs.js"),
        "\r\nuser_pref(\"plw\", \"" + ansi + "\");\r\n"
            + (std::string(258, 'x') + ansi + "yy").substr(0, 260));
    EXPECT_EQ(readWholeFile(relative + L"\\prefs.js"), "kept");
    EXPECT_EQ(readWholeFile(absolute + L"\\prefs.js"), "kept");
}

// Reads a text value with its stored byte length.
struct StoredText {
    std::wstring text;
    DWORD bytes = 0;
};
std::optional<StoredText> storedText(const std::wstring& key, const wchar_t* name)
{
    wchar_t buffer[512] = {};
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    DWORD type = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ | RRF_NOEXPAND, &type, buffer, &bytes)
        != ERROR_SUCCESS)
        return std::nullopt;
    z7::unique_hkey opened;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, opened.put());
    DWORD raw = 0;
    RegQueryValueExW(opened.get(), name, nullptr, nullptr, nullptr, &raw);
    return StoredText { buffer, raw };
}

class FirefoxPluginRegistration : public ::testing::Test {
protected:
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey.c_str()); }

    PluginCall reg(const std::wstring& description, const std::wstring& path, const std::wstring& version)
    {
        return { L"FFox_RegPlugin",
            { L"@korvanet.example/plw", description, path, L"PLW plug-in", version, L"application/x-plw" } };
    }
    std::wstring description() const { return storedText(kKey, L"Description").value_or(StoredText {}).text; }

    const std::wstring kKey = L"SOFTWARE\\MozillaPlugins\\@korvanet.example/plw";
    TempFolder folder_ { L"plw-ffplugin" };
};

// The values are written with twice their character count as byte length; the system
// (NT, and Wine like it) counts the terminating zero that follows in memory, so the stored
// length includes it.
TEST_F(FirefoxPluginRegistration, WritesTheValues)
{
    const std::wstring path = folder_.path() + L"\\npplw.dll";
    ASSERT_TRUE(writeWholeFile(path, "x"));
    const auto results = runInstaller({ reg(L"PLW plug-in for Firefox", path, L"1.0.0.1") });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].left, 0);
    const struct {
        const wchar_t* name;
        std::wstring value;
    } expected[] = {
        { L"Description", L"PLW plug-in for Firefox" },
        { L"Path", path },
        { L"ProductName", L"PLW plug-in" },
        { L"Vendor", L"Korvanet Corporation" },
        { L"Version", L"1.0.0.1" },
    };
    for (const auto& e : expected) {
        const auto stored = storedText(kKey, e.name);
        ASSERT_TRUE(stored) << narrow(e.name);
        EXPECT_EQ(narrow(stored->text), narrow(e.value));
        EXPECT_EQ(stored->bytes, (e.value.size() + 1) * sizeof(wchar_t)) << narrow(e.name);
    }
    const auto mime = storedText(kKey + L"\\MimeTypes\\application/x-plw", L"Description");
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text, L"PLW plug-in for Firefox");
}

// Registered 1.9.0.0: the same or a lower version with the file present changes nothing;
// a higher one (compared field by field, 1.10 above 1.9) or a missing file rewrites.
TEST_F(FirefoxPluginRegistration, RewritesOnlyForANewerVersionOrAMissingFile)
{
    const std::wstring path = folder_.path() + L"\\npplw.dll";
    ASSERT_TRUE(writeWholeFile(path, "x"));
    const struct {
        const wchar_t* version;
        bool fileThere;
        bool rewritten;
    } cases[] = {
        { L"1.9.0.0", true, false },
        { L"1.8.9.9", true, false },
        { L"1.10.0.0", true, true },
        { L"1.9.0.0", false, true },
    };
    for (const auto& c : cases) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey.c_str());
        const std::wstring registered = c.fileThere ? path : folder_.path() + L"\\gone.dll";
        runInstaller({ reg(L"old", registered, L"1.9.0.0") });
        ASSERT_EQ(description(), L"old");
        runInstaller({ reg(L"new", path, c.version) });
        EXPECT_EQ(description(), c.rewritten ? L"new" : L"old") << narrow(c.version);
    }
}

TEST_F(FirefoxPluginRegistration, UnregisterRemovesNestedKeys)
{
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, (kKey + L"\\MimeTypes\\a/b\\deeper").c_str(), L"v", REG_SZ, L"x", 4);
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, (kKey + L"\\Other").c_str(), L"v", REG_SZ, L"x", 4);
    const auto results = runInstaller({ { L"FFox_UnRegPlugin", { L"@korvanet.example/plw" } },
        { L"FFox_UnRegPlugin", { L"@korvanet.example/plw" } } });
    ASSERT_EQ(results.size(), 2u);
    z7::unique_hkey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey.c_str(), 0, KEY_READ, key.put()), ERROR_FILE_NOT_FOUND);
    z7::unique_hkey plugins;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\MozillaPlugins", 0, KEY_READ, plugins.put()),
        ERROR_SUCCESS);
}

// The trusted site goes to the Internet Security Manager: with the class's server
// replaced by the recording stand-in, the object is created, asked for zone 2 with flags
// 0 and released. (Wine's own manager answers E_NOTIMPL; that failure stays silent.)
TEST(FirefoxThroughInstaller, TrustSiteThroughTheSecurityManager)
{
    // Wine reads classes from the machine's registry only, so the registration is
    // replaced there (32-bit view) and put back.
    const std::wstring key = L"Software\\Classes\\CLSID\\{7B8A2D94-0AC9-11D1-896C-00C04FB6BFC4}\\InprocServer32";
    z7::unique_hkey server;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, server.put(), nullptr),
        ERROR_SUCCESS);
    wchar_t saved[MAX_PATH] = {};
    DWORD savedBytes = sizeof saved - sizeof(wchar_t);
    const bool hadServer = RegQueryValueExW(server.get(), nullptr, nullptr, nullptr,
                               reinterpret_cast<BYTE*>(saved), &savedBytes) == ERROR_SUCCESS;
    const std::wstring standin = binFolder() + L"\\nss\\plw_zone_standin.dll";
    ASSERT_EQ(RegSetValueExW(server.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(standin.c_str()),
                  static_cast<DWORD>((standin.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring calls = std::wstring(temp) + L"plw_zone_calls.txt";
    DeleteFileW(calls.c_str());
    const auto results = runInstaller({ { L"MicroAddTrustSite", { L"https://*.plw.example" } } });
    if (hadServer)
        RegSetValueExW(server.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(saved),
            static_cast<DWORD>((wcslen(saved) + 1) * sizeof(wchar_t)));
    else
        RegDeleteValueW(server.get(), nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].left, 0);
    EXPECT_EQ(results[0].r0, kUntouched);
    EXPECT_EQ(readWholeFile(calls), "created\r\nSetZoneMapping(2,https://*.plw.example,0)\r\nreleased\r\n");
    DeleteFileW(calls.c_str());
}

} // namespace
} // namespace plw::test
