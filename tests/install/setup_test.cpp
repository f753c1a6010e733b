// The suite's setup program and its uninstaller, run silently (and once with a user who
// answers a question) in a Wine prefix of their own, read back with the system's means.

#include "child_process.h"
#include "crypt_handles.h"
#include "firefox_fixture.h"
#include "holder_process.h"
#include "installed_system.h"
#include "process_windows.h"
#include "question_box.h"
#include "wait_until.h"
#include "win_handles.h"

#include <tlhelp32.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace z7::setup_test {
namespace {

using test::ChildProcess;
using test::commandLine;

// This is the setup program's exit code, which the tests compare with runSilently's and
// ChildProcess::wait's results.
constexpr DWORD kStopped = 2; // setup ended before changing anything

// Paths relative to the tool folder.
const wchar_t* const kToolFiles[] = {
    L"Z7Tool.exe", L"Uninstall_PLW.exe", L"PLW_Manual_CHS.chm", L"PLW_Manual_EN.chm",
    L"langs\\QMXLang_PLW.ini", L"langs\\2052.ini", L"langs\\1033.ini", L"res\\ToolPLWLogo.bmp",
    L"res\\KeyBoard_UP.bmp", L"res\\Keyboard_Sel.bmp",
};
// These lie in the 64-bit program folder, where regsvr32 registers them.
const wchar_t* const kServerFiles[] = { L"plw_qmxusbkey.dll", L"plw_qmxmanage.dll" };
// These are installed only by the virtual-key setup; ShippableSetup checks that none of them is
// present.
const wchar_t* const kCompanionFiles32[] = {
    L"Z7Token_PLW.dll", L"Z7CSP_PLW.dll", L"Z7Pinpad_PLW.dll", L"Z7Svr_PLW.exe",
    L"Z7Update_PLW.exe", L"z7vkey.exe",
};
// These go in the x64 subfolder, which setup appends to the machine search path.
const wchar_t* const kCompanionFiles64[] = {
    L"Z7Token_PLW.dll", L"Z7CSP_PLW.dll", L"Z7Pinpad_PLW.dll", L"langs\\1033.ini",
};

// The language the setup program takes on this system.
DWORD setupLanguage() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? 2052 : 1033; }

std::wstring machinePath()
{
    // Always the 64-bit view of the machine environment; empty when the value is absent.
    return readText(HKEY_LOCAL_MACHINE, kEnvironmentKey, L"Path", View::x64).value_or(L"");
}

std::wstring clsidKey(const wchar_t* clsid) { return std::wstring(L"CLSID\\") + clsid; }

std::optional<std::wstring> serverPath(const wchar_t* clsid)
{
    // A null name reads the key's default value, which holds the server's file path.
    return readText(HKEY_CLASSES_ROOT, clsidKey(clsid) + L"\\InprocServer32", nullptr, View::x64);
}

std::size_t hostsLines()
{
    const std::string hosts = hostsFile();
    std::size_t count = 0;
    for (auto at = hosts.find("127.0.0.1 " Z7_HOSTS_NAME); at != std::string::npos;
         at = hosts.find("127.0.0.1 " Z7_HOSTS_NAME, at + 1))
        ++count;
    return count;
}

// Plugs the demo key with the installed z7vkey (into the key folder the setup recorded).
void plugDemoKey()
{
    const std::wstring z7vkey = toolFolder() + L"\\z7vkey.exe";
    // Slot 1 is emptied first, and the result is ignored since nothing may be plugged there. Only
    // the plug itself must exit 0.
    ChildProcess(z7vkey.c_str(), L"pull 1").wait(30000);
    ChildProcess plug(z7vkey.c_str(), commandLine({ L"demo", L"1", test::binFolder() + L"\\..\\fixtures" }));
    ASSERT_EQ(plug.wait(30000), 0u);
}

std::size_t myCertificates()
{
    // This counts every certificate in the current user's MY store; 0 if the store can't be
    // opened.
    const unique_certstore store(CertOpenSystemStoreW(0, L"MY"));
    std::size_t count = 0;
    for (PCCERT_CONTEXT cert = nullptr;
         store && (cert = CertEnumCertificatesInStore(store.get(), cert));)
        ++count;
    return count;
}

// Whether the process shows a dialog within 30 seconds.
bool waitForDialog(DWORD process) { return test::waitForDialogOf(process, 30000, 200) != nullptr; }

class Setup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The installed stand-ins find their keys where the setup program recorded them.
        SetEnvironmentVariableW(L"Z7VKEY_DIR", nullptr);
        // The removal runs before and after each test, so every test starts with nothing
        // installed.
        removeInstallation();
        ASSERT_FALSE(folderExists(toolFolder())) << "an earlier installation could not be removed";
    }
    void TearDown() override { removeInstallation(); }
};

TEST_F(Setup, InstallsFilesSettingsAndServersInTheirViews)
{
    const std::wstring pathBefore = machinePath();
    ASSERT_EQ(runSilently(virtualKeySetup()), 0u);

    for (const wchar_t* file : kToolFiles)
        EXPECT_TRUE(fileExists(toolFolder() + L"\\" + file)) << file;
    for (const wchar_t* file : kServerFiles)
        EXPECT_TRUE(fileExists(serverFolder() + L"\\" + file)) << file;
    for (const wchar_t* file : kCompanionFiles32)
        EXPECT_TRUE(fileExists(toolFolder() + L"\\" + file)) << file;
    for (const wchar_t* file : kCompanionFiles64)
        EXPECT_TRUE(fileExists(companionFolder64() + L"\\" + file)) << file;
    // The server DLLs live only in the 64-bit program folder, never beside the tool.
    EXPECT_FALSE(fileExists(toolFolder() + L"\\plw_qmxusbkey.dll")); // 64-bit servers apart

    // The tool (32-bit) reads its folder and language in the 32-bit view; the web control
    // (64-bit) those and the versions in the 64-bit view.
    for (View view : { View::x86, View::x64 }) {
        EXPECT_EQ(readText(HKEY_LOCAL_MACHINE, kProductKey, L"InstallPath", view), toolFolder());
        EXPECT_EQ(readNumber(HKEY_LOCAL_MACHINE, kProductKey, L"LangId", view), setupLanguage());
    }
    EXPECT_EQ(readText(HKEY_LOCAL_MACHINE, kProductKey, L"USBKeyVersion", View::x64), L"1.0.0.22");
    EXPECT_EQ(readText(HKEY_LOCAL_MACHINE, kProductKey, L"version", View::x64), L"1.0.0.6");
    EXPECT_EQ(readText(HKEY_LOCAL_MACHINE, kVirtualKeyKey, L"Folder", View::x64), keyFolder());
    EXPECT_TRUE(folderExists(keyFolder()));

    // Both servers registered by the 64-bit regsvr32, from the 64-bit program folder.
    EXPECT_EQ(serverPath(kWebControlClsid), serverFolder() + L"\\plw_qmxusbkey.dll");
    EXPECT_EQ(serverPath(kManageClsid), serverFolder() + L"\\plw_qmxmanage.dll");
    // The web control's CLSID exists only in the 64-bit view, because the 64-bit regsvr32
    // registered it.
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, clsidKey(kWebControlClsid), View::x86));
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, L"plw_qmxusbkey.QMXUSBKey", View::x64));
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, L"plw_qmxmanage.QMXManage", View::x64));

    // The path gains exactly ";" plus the x64 companion folder, at its end.
    EXPECT_EQ(machinePath(), pathBefore + L";" + companionFolder64());
    EXPECT_EQ(hostsLines(), 1u);
    // The quiet uninstall command is the quoted uninstaller path followed by /S.
    EXPECT_EQ(readText(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString", View::x86),
        L"\"" + toolFolder() + L"\\Uninstall_PLW.exe\" /S");
}

TEST_F(Setup, ShippableSetupLeavesTheCompanionsToTheKeysMaker)
{
    const std::wstring pathBefore = machinePath();
    ASSERT_EQ(runSilently(shippableSetup()), 0u);
    EXPECT_TRUE(fileExists(toolFolder() + L"\\Z7Tool.exe"));
    EXPECT_EQ(serverPath(kWebControlClsid), serverFolder() + L"\\plw_qmxusbkey.dll");
    for (const wchar_t* file : kCompanionFiles32)
        EXPECT_FALSE(fileExists(toolFolder() + L"\\" + file)) << file;
    // Without companions there is no x64 folder, no virtual-key settings and no change to the
    // search path.
    EXPECT_FALSE(folderExists(companionFolder64()));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kVirtualKeyKey, View::x64));
    EXPECT_EQ(machinePath(), pathBefore);
}

TEST_F(Setup, InstalledToolAndServersRunFromTheInstalledFolders)
{
    ASSERT_EQ(runSilently(virtualKeySetup()), 0u);
    ASSERT_NO_FATAL_FAILURE(plugDemoKey());

    {
        ChildProcess tool((toolFolder() + L"\\Z7Tool.exe").c_str(), L"");
        ASSERT_TRUE(tool.started());
        EXPECT_TRUE(waitForDialog(tool.id())) << "the installed tool shows no main dialog";
        // A second tool instance started with "kill" ends the first; the following wait checks
        // that it ended within 30 s.
        ChildProcess((toolFolder() + L"\\Z7Tool.exe").c_str(), L"kill").wait(30000);
        EXPECT_TRUE(tool.wait(30000).has_value());
    }

    // A bank page and the counter application, by ProgID, in a 64-bit host whose search
    // path is the machine's: the servers and the companions come from the installation.
    const ScriptRun run = runScript64(R"(
        try {
            var key = new ActiveXObject("plw_qmxusbkey.QMXUSBKey");
            var serial = key.GetMediaID();
            WScript.Echo("serial " + serial);
            WScript.Echo("versions " + key.GetVersion() + " " + key.GetCSPInfo(serial));
            var counter = new ActiveXObject("plw_qmxmanage.QMXManage");
            WScript.Echo("counter " + counter.BankLogin("") + " " + counter.GetMediaID());
            WScript.Quit(0);
        } catch (e) {
            WScript.Echo("failed " + e.number + " " + e.description);
            WScript.Quit(1);
        })");
    // Exit code 0 means no call in the script threw.
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("serial PLW2026000000001"), std::string::npos) << run.output;
    // The provider's version comes after its name.
    EXPECT_NE(run.output.find("versions 1.0.0.22 "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("||1.0.0.6\r\n"), std::string::npos) << run.output;
    // BankLogin("") answers 0, and the counter object reports the same serial as the web control.
    EXPECT_NE(run.output.find("counter 0 PLW2026000000001"), std::string::npos) << run.output;
}

TEST_F(Setup, SecondSilentSetupClosesTheToolAndKeepsOneRegistration)
{
    ASSERT_EQ(runSilently(virtualKeySetup()), 0u);
    const std::wstring installedPath = machinePath();
    ChildProcess tool((toolFolder() + L"\\Z7Tool.exe").c_str(), L"");
    // Waiting for the dialog makes sure the tool is running before the second setup starts.
    ASSERT_TRUE(waitForDialog(tool.id()));

    ASSERT_EQ(runSilently(virtualKeySetup()), 0u);
    // wait(0) only checks, without waiting, that the tool has already ended.
    EXPECT_TRUE(tool.wait(0).has_value()) << "the running tool was not closed";
    // Reinstalling adds nothing twice: the path, the companion folder entry, the hosts line and
    // the server paths all stay as after the first run.
    EXPECT_EQ(machinePath(), installedPath);
    EXPECT_EQ(occurrences(machinePath(), companionFolder64()), 1u);
    EXPECT_EQ(hostsLines(), 1u);
    EXPECT_EQ(serverPath(kWebControlClsid), serverFolder() + L"\\plw_qmxusbkey.dll");
    EXPECT_EQ(serverPath(kManageClsid), serverFolder() + L"\\plw_qmxmanage.dll");
    EXPECT_TRUE(fileExists(toolFolder() + L"\\Z7Tool.exe"));
}

// A Firefox whose NSS library is the test stand-in (it keeps the profile's module and
// certificate lists as text files): setup prepares its profile.
TEST_F(Setup, PreparesAnInstalledFirefox)
{
    plw::test::FirefoxInstallation firefox;
    ASSERT_TRUE(CopyFileW((test::binFolder() + L"\\nss\\nss3.dll").c_str(),
        (firefox.firefoxFolder() + L"\\nss3.dll").c_str(), FALSE));
    const auto profiles = firefox.writeProfiles({ { "PlwProfiles/setup.default", "1" } });
    ASSERT_EQ(profiles.size(), 1u);

    ASSERT_EQ(runSilently(virtualKeySetup()), 0u);
    const std::string prefs = plw::test::readWholeFile(profiles[0] + L"\\prefs.js").value_or("");
    // The preference must be on a line of its own, after a CRLF.
    EXPECT_NE(prefs.find("\r\nuser_pref(\"security.enterprise_roots.enabled\", true);"), std::string::npos)
        << prefs;
    const std::string modules = plw::test::readWholeFile(profiles[0] + L"\\plw_modules.txt").value_or("");
    // rfind from position 0 is a starts-with test: the module list must begin with this name and a
    // tab.
    EXPECT_EQ(modules.rfind("u-shield pkcs#11\t", 0), 0u) << modules;
    EXPECT_NE(modules.find("\\syswow64\\z7p11_plw.dll"), std::string::npos) << modules;
    const std::string roots = plw::test::readWholeFile(profiles[0] + L"\\plw_certs.txt").value_or("");
    // Five newline characters: the certificate list holds five lines.
    EXPECT_EQ(std::count(roots.begin(), roots.end(), '\n'), 5) << roots;
}

// Marks an installation so that any change by a stopped setup shows.
struct Marked {
    Marked()
    {
        // The logo file is removed and the 32-bit LangId set to 1234. A setup that reinstalls the
        // file or rewrites LangId is then seen by untouched().
        DeleteFileW((toolFolder() + L"\\res\\ToolPLWLogo.bmp").c_str());
        writeNumber(HKEY_LOCAL_MACHINE, kProductKey, L"LangId", 1234, View::x86);
    }
    static bool untouched()
    {
        return !fileExists(toolFolder() + L"\\res\\ToolPLWLogo.bmp")
            && readNumber(HKEY_LOCAL_MACHINE, kProductKey, L"LangId", View::x86) == 1234u;
    }
};

TEST_F(Setup, OwnerQuestionCancelledStopsSetupBeforeAnyChange)
{
    ASSERT_EQ(runSilently(virtualKeySetup()), 0u);
    const Marked marked;
    // The holder process keeps the installed Z7Token_PLW.dll loaded; ready() reports that it has
    // done so.
    plw::test::Holder holder(L"plw_holder.exe", { toolFolder() + L"\\Z7Token_PLW.dll" });
    ASSERT_TRUE(holder.ready());

    // Started without /S, the setup can ask a user.
    ChildProcess setup(virtualKeySetup().c_str(), L""); // with a user
    const std::wstring caption
        = setupLanguage() == 2052 ? L"正在使用U盾的程序" : L"Programs using the U-shield";
    const HWND box = plw::test::waitForBox(caption);
    ASSERT_NE(box, nullptr) << "no question about the programs holding the key's library";
    EXPECT_NE(plw::test::boxText(box).find(L"plw_holder.exe"), std::wstring::npos)
        << plw::test::boxText(box);
    // Cancelling the question must end setup with kStopped, leaving both marks as they were.
    plw::test::answer(box, IDCANCEL);
    EXPECT_EQ(setup.wait(30000), kStopped);
    EXPECT_TRUE(Marked::untouched());
}

TEST_F(Setup, SilentSetupStopsWhenAServerIsInUse)
{
    ASSERT_EQ(runSilently(virtualKeySetup()), 0u);
    const Marked marked;
    // A 64-bit host holds the web control: the plug-in cannot see it, the file check can.
    plw::test::Holder holder(L"x64\\plw_holder64.exe", { serverFolder() + L"\\plw_qmxusbkey.dll" });
    // The holder process must be ready before the silent setup starts.
    ASSERT_TRUE(holder.ready());
    // A silent setup has no one to ask, so a server in use stops it with kStopped.
    EXPECT_EQ(runSilently(virtualKeySetup()), kStopped);
    EXPECT_TRUE(Marked::untouched());
}

TEST_F(Setup, UninstallRemovesWhatSetupAddedAndNothingElse)
{
    const std::wstring pathBefore = machinePath();
    const std::string hostsBefore = hostsFile();
    // Another product of the maker, in the same registry key and program folder.
    ASSERT_TRUE(writeText(HKEY_LOCAL_MACHINE, kProductKey, L"OtherProduct", L"keep", View::x86));
    // The value is written in both views before installing, to check that uninstalling leaves it.
    ASSERT_TRUE(writeText(HKEY_LOCAL_MACHINE, kProductKey, L"OtherProduct", L"keep", View::x64));
    ASSERT_EQ(runSilently(virtualKeySetup()), 0u);
    // This folder sits beside the tool folder, under the same parent.
    const std::wstring other = toolFolder() + L"\\..\\OtherProduct";
    CreateDirectoryW(other.c_str(), nullptr);
    // Closing INVALID_HANDLE_VALUE fails, so this one assertion also checks that the file was
    // created.
    ASSERT_TRUE(CloseHandle(CreateFileW((other + L"\\keep.txt").c_str(), GENERIC_WRITE, 0, nullptr,
        CREATE_ALWAYS, 0, nullptr)));

    // The key's certificates registered in the user's store stay there.
    ASSERT_NO_FATAL_FAILURE(plugDemoKey());
    const std::size_t before = myCertificates();
    // RegisterCert, called through the web control, adds the key's certificates to the user's MY
    // store.
    const ScriptRun run = runScript64(R"(
        var key = new ActiveXObject("plw_qmxusbkey.QMXUSBKey");
        try { key.RegisterCert(); WScript.Quit(0); } catch (e) { WScript.Quit(1); })");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    const std::size_t registered = myCertificates();
    EXPECT_GT(registered, before);

    ASSERT_TRUE(uninstallSilently());
    EXPECT_FALSE(folderExists(toolFolder()));
    EXPECT_FALSE(folderExists(serverFolder()));
    EXPECT_TRUE(fileExists(other + L"\\keep.txt"));
    for (View view : { View::x86, View::x64 }) {
        EXPECT_FALSE(readText(HKEY_LOCAL_MACHINE, kProductKey, L"InstallPath", view));
        EXPECT_FALSE(readNumber(HKEY_LOCAL_MACHINE, kProductKey, L"LangId", view));
        EXPECT_EQ(readText(HKEY_LOCAL_MACHINE, kProductKey, L"OtherProduct", view), L"keep");
    }
    EXPECT_FALSE(readText(HKEY_LOCAL_MACHINE, kProductKey, L"USBKeyVersion", View::x64));
    EXPECT_FALSE(readText(HKEY_LOCAL_MACHINE, kProductKey, L"version", View::x64));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kVirtualKeyKey, View::x64));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, clsidKey(kWebControlClsid), View::x64));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, clsidKey(kManageClsid), View::x64));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, L"plw_qmxusbkey.QMXUSBKey", View::x64));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, L"plw_qmxmanage.QMXManage", View::x64));
    EXPECT_EQ(machinePath(), pathBefore);
    EXPECT_EQ(hostsFile(), hostsBefore);
    // The count equals the one after registration: uninstalling leaves the user's certificates
    // alone.
    EXPECT_EQ(myCertificates(), registered);

    // The test removes what it added outside the installation, which the fixture's TearDown does
    // not remove.
    DeleteFileW((other + L"\\keep.txt").c_str());
    RemoveDirectoryW(other.c_str());
    for (View view : { View::x86, View::x64 }) {
        const unique_hkey key = [&] {
            HKEY opened = nullptr;
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0,
                KEY_SET_VALUE | (view == View::x64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY), &opened);
            return unique_hkey(opened);
        }();
        // The OtherProduct value is deleted in each view through a key opened for that view.
        RegDeleteValueW(key.get(), L"OtherProduct");
    }
}

// The uninstaller's copy in the temporary folder ("Un.exe"), ended when a test leaves it
// behind with a window open: it would hold the test's output open.
struct UninstallerReaper {
    ~UninstallerReaper()
    {
        // Every process named Un.exe is terminated, whichever test started it.
        const unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32W entry {};
        entry.dwSize = sizeof entry;
        for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
             more = Process32NextW(snapshot.get(), &entry)) {
            if (_wcsicmp(entry.szExeFile, L"Un.exe") != 0)
                continue;
            const unique_handle process(OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
            if (process)
                TerminateProcess(process.get(), 1);
        }
    }
};

// The titles of the visible dialogs, to tell what came instead of an expected one.
BOOL CALLBACK collectTitle(HWND window, LPARAM data)
{
    // Sixteen characters hold "#32770"; a longer class name is cut short and simply doesn't match.
    wchar_t name[16] = {}, title[256] = {};
    GetClassNameW(window, name, 16);
    GetWindowTextW(window, title, 256);
    // Only visible windows of the standard dialog class are listed, each title in brackets.
    if (IsWindowVisible(window) && std::wstring(name) == L"#32770")
        *reinterpret_cast<std::wstring*>(data) += L"[" + std::wstring(title) + L"] ";
    return TRUE;
}

std::wstring visibleDialogs()
{
    std::wstring titles;
    // EnumWindows covers only top-level windows.
    EnumWindows(collectTitle, reinterpret_cast<LPARAM>(&titles));
    return titles;
}

// Presses a button of the window once it is there and enabled.
bool press(HWND window, int id)
{
    // This polls every 100 ms for up to 10 s until the button exists, is enabled and is visible.
    // PostMessageW returns without waiting for the uninstaller to handle the click.
    return test::waitUntil(
        [&] {
            const HWND button = GetDlgItem(window, id);
            if (!button || !IsWindowEnabled(button) || !IsWindowVisible(button))
                return false;
            PostMessageW(button, BM_CLICK, 0, 0);
            return true;
        },
        10000, 100);
}

// With a user: the uninstaller's pages are stepped through with their buttons.
TEST_F(Setup, UninstallAfterFilesWereDeletedByHandSaysSoAndRemovesTheRest)
{
    ASSERT_EQ(runSilently(virtualKeySetup()), 0u);
    // The tool, one server and all three language files are deleted before the uninstaller runs.
    DeleteFileW((toolFolder() + L"\\Z7Tool.exe").c_str());
    DeleteFileW((serverFolder() + L"\\plw_qmxmanage.dll").c_str());
    for (const wchar_t* name : { L"QMXLang_PLW.ini", L"2052.ini", L"1033.ini" })
        DeleteFileW((toolFolder() + L"\\langs\\" + name).c_str());

    const UninstallerReaper reaper;
    // The wait covers only the program started here; the pages belong to the copy the reaper ends
    // if the test stops early.
    ChildProcess((toolFolder() + L"\\Uninstall_PLW.exe").c_str(), L"").wait(30000);
    const std::wstring caption = setupLanguage() == 2052 ? L"删除U盾客户端" : L"Remove the U-shield Client";
    // The pages' title carries the empty page subtitle (a space) after the caption.
    const HWND pages = plw::test::waitForBox(caption + L" ");
    ASSERT_NE(pages, nullptr) << "the uninstaller shows no window; shown: " << testing::PrintToString(visibleDialogs());
    ASSERT_TRUE(press(pages, IDOK)); // "Uninstall"
    // The message box is looked up as a window owned by the pages.
    const HWND box = plw::test::waitForBox(caption, pages);
    ASSERT_NE(box, nullptr) << "no message about the missing files; shown: " << testing::PrintToString(visibleDialogs());
    EXPECT_NE(plw::test::boxText(box).find(
                  setupLanguage() == 2052 ? L"此前已被删除" : L"had already been removed"),
        std::wstring::npos)
        << plw::test::boxText(box);
    plw::test::answer(box, IDOK);
    EXPECT_TRUE(press(pages, IDOK)); // "Close"
    // Pressing Close ends the pages asynchronously, so this waits up to 10 s for the window to go.
    test::waitUntil([&] { return !IsWindow(pages); }, 10000, 100);
    EXPECT_FALSE(IsWindow(pages));

    EXPECT_FALSE(folderExists(toolFolder()));
    EXPECT_FALSE(folderExists(serverFolder()));
    // The missing server's registration went too.
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, clsidKey(kManageClsid), View::x64));
    // Both server registrations are removed, even the one whose file was already gone.
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, clsidKey(kWebControlClsid), View::x64));
    EXPECT_FALSE(readText(HKEY_LOCAL_MACHINE, kProductKey, L"InstallPath", View::x86));
    // The uninstall entry is gone too, so a later SetUp finds no installation.
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, kUninstallKey, View::x86));
}

} // namespace
} // namespace z7::setup_test
