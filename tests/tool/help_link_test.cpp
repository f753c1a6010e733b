// The help link of the real Z7Tool.exe, run from a folder of its own: a click starts the
// help viewer with the manual of the language in force that lies beside the program, for
// every language the tool offers; without the manual, a click starts nothing. The viewer
// is a recording stand-in, registered as the program that opens ".chm" files.
#include "child_process.h"
#include "hyperlink.h"
#include "process_windows.h"
#include "probe_log.h"
#include "product_settings.h"
#include "resource.h"
#include "start_decision.h"
#include "vkey_fixture.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

using namespace z7;

namespace {

constexpr const wchar_t kViewerClass[] = L"Z7Test.ManualViewer";

std::wstring windowText(HWND window)
{
    wchar_t text[MAX_PATH * 2] = {};
    GetWindowTextW(window, text, MAX_PATH * 2);
    return text;
}

// The program that opens ".chm" files, replaced by the probe for the test's duration.
class ManualViewerStandIn {
public:
    ManualViewerStandIn()
    {
        RegCreateKeyExW(HKEY_CLASSES_ROOT, L".chm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
            extension_.put(), nullptr);
        wchar_t saved[256] = {};
        DWORD bytes = sizeof saved - sizeof(wchar_t);
        if (RegQueryValueExW(
                extension_.get(), L"", nullptr, nullptr, reinterpret_cast<BYTE*>(saved), &bytes)
            == ERROR_SUCCESS)
            saved_ = saved;
        setDefault(extension_.get(), kViewerClass);
        unique_hkey command;
        RegCreateKeyExW(HKEY_CLASSES_ROOT,
            (std::wstring(kViewerClass) + L"\\shell\\open\\command").c_str(), 0, nullptr, 0,
            KEY_ALL_ACCESS, nullptr, command.put(), nullptr);
        setDefault(command.get(), L"\"" + test::binFolder() + L"\\command_probe.exe\" \"%1\"");
    }
    ~ManualViewerStandIn()
    {
        if (saved_)
            setDefault(extension_.get(), *saved_);
        else
            RegDeleteValueW(extension_.get(), L"");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kViewerClass);
    }
    ManualViewerStandIn(const ManualViewerStandIn&) = delete;
    ManualViewerStandIn& operator=(const ManualViewerStandIn&) = delete;

private:
    static void setDefault(HKEY key, const std::wstring& value)
    {
        EXPECT_EQ(RegSetValueExW(key, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
    }

    unique_hkey extension_;
    std::optional<std::wstring> saved_;
};

BOOL CALLBACK countVisible(HWND window, LPARAM parameter)
{
    auto& [process, n] = *reinterpret_cast<std::pair<DWORD, std::size_t>*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    n += owner == process && IsWindowVisible(window);
    return TRUE;
}

// The visible top-level windows of the process that owns `window`.
std::size_t visibleWindowsOf(HWND window)
{
    std::pair<DWORD, std::size_t> count { 0, 0 };
    GetWindowThreadProcessId(window, &count.first);
    EnumWindows(countVisible, reinterpret_cast<LPARAM>(&count));
    return count.second;
}

BOOL CALLBACK findHelpLink(HWND window, LPARAM parameter)
{
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    const std::wstring title = windowText(window);
    if (std::wstring(className) != tool::kHyperlinkClass || title.size() < 4
        || _wcsicmp(title.c_str() + title.size() - 4, L".chm") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(parameter) = window;
    return FALSE;
}

class HelpLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FindWindowW(tool::kActivationClass, nullptr), nullptr)
            << "a tool instance already runs in this Wine prefix";
        settings.setInstallPath(test::binFolder()); // the build's language list and texts
        SetEnvironmentVariableW(L"Z7_PROBE_LOG", (keys.folder() + L"\\probe.log").c_str());
        // The tool and the companions it loads, in a folder whose name has a blank and
        // Chinese characters in it.
        for (const wchar_t* file :
            { L"Z7Tool.exe", L"Z7Token_PLW.dll", L"Z7Pinpad_PLW.dll", L"Z7CSP_PLW.dll" })
            ASSERT_TRUE(copyBeside(file)) << vkey::narrow(file);
    }
    void TearDown() override
    {
        tool_.reset();
        SetEnvironmentVariableW(L"Z7_PROBE_LOG", nullptr);
    }

    bool copyBeside(const wchar_t* file) const
    {
        return CopyFileW((test::binFolder() + L"\\" + file).c_str(),
            (folder.path() + L"\\" + file).c_str(), FALSE);
    }

    // Starts the copied tool and waits for its main dialog.
    HWND startTool()
    {
        tool_
            = std::make_unique<test::ChildProcess>((folder.path() + L"\\Z7Tool.exe").c_str(), L"");
        EXPECT_TRUE(tool_->started());
        return test::waitForDialogOf(tool_->id(), 20000);
    }

    static HWND helpLinkOf(HWND dialog)
    {
        HWND link = nullptr;
        EnumChildWindows(dialog, findHelpLink, reinterpret_cast<LPARAM>(&link));
        return link;
    }

    std::vector<std::string> viewerStarts() const
    {
        return test::probeStarts(keys.folder() + L"\\probe.log");
    }

    // Clicks the dialog's help link; returns the command line of the viewer it started,
    // or an empty text when none started within `milliseconds`.
    std::string click(HWND dialog, DWORD milliseconds = 10000)
    {
        HWND link = helpLinkOf(dialog);
        EXPECT_TRUE(link) << "no help link";
        const std::size_t before = viewerStarts().size();
        PostMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        PostMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        std::string started;
        test::waitUntil(
            [&] {
                const auto starts = viewerStarts();
                if (starts.size() > before)
                    started = starts[before];
                return !started.empty();
            },
            milliseconds);
        return started;
    }

    // The viewer's command line that opens `manual` beside the copied tool.
    std::string opening(const wchar_t* manual) const
    {
        return vkey::narrow(L"\"" + test::binFolder() + L"\\command_probe.exe\" \"" + folder.path()
            + L"\\" + manual + L"\"");
    }

    test::VirtualKeys keys;
    test::SavedProductSettings settings;
    test::TempFolder folder { L"z7 帮助 help-" };
    ManualViewerStandIn viewer;

private:
    std::unique_ptr<test::ChildProcess> tool_;
};

} // namespace

// Simplified Chinese (2052) opens the Chinese manual, every other language of the list the
// English one; at start and after each change of language.
TEST_F(HelpLink, StartsTheViewerWithTheManualOfEachLanguage)
{
    for (const wchar_t* manual : { L"PLW_Manual_CHS.chm", L"PLW_Manual_EN.chm" })
        ASSERT_TRUE(copyBeside(manual)) << vkey::narrow(manual);
    settings.setUserLanguage(2052);
    HWND dialog = startTool();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(click(dialog), opening(L"PLW_Manual_CHS.chm")) << "at start, in 2052";

    HWND selector = GetDlgItem(dialog, IDC_LANGUAGE_SELECTOR);
    const int count = static_cast<int>(SendMessageW(selector, CB_GETCOUNT, 0, 0));
    const std::size_t listed = [] {
        std::size_t n = 0;
        const std::wstring list = test::binFolder() + L"\\langs\\QMXLang_PLW.ini";
        for (int i = 0; i < 40; ++i) {
            wchar_t key[16];
            swprintf(key, 16, L"LangID%02d", i);
            n += GetPrivateProfileIntW(L"LangID", key, 0, list.c_str()) != 0;
        }
        return n;
    }();
    ASSERT_GE(count, 2);
    EXPECT_EQ(static_cast<std::size_t>(count), listed) << "every language of the list file";

    std::set<std::uint32_t> seen;
    for (int position = count - 1; position >= 0; --position) {
        SendMessageW(selector, CB_SETCURSEL, position, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_SELECTOR, CBN_SELCHANGE),
            reinterpret_cast<LPARAM>(selector));
        const std::uint32_t language = settings.userLanguage().value_or(0);
        seen.insert(language);
        EXPECT_EQ(
            click(dialog), opening(language == 2052 ? L"PLW_Manual_CHS.chm" : L"PLW_Manual_EN.chm"))
            << "position " << position << ", language " << language;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(count)) << "each position its own language";
    EXPECT_TRUE(seen.count(2052) && seen.count(1033));
}

// The manual is looked for beside the program, not elsewhere: a copy of the tool without
// its manuals starts no viewer (and shows nothing), although the build's folder has them.
TEST_F(HelpLink, WithoutTheManualBesideTheToolNothingStarts)
{
    settings.setUserLanguage(1033);
    HWND dialog = startTool();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(windowText(helpLinkOf(dialog)), folder.path() + L"\\PLW_Manual_EN.chm");
    const std::size_t windows = visibleWindowsOf(dialog);
    EXPECT_EQ(click(dialog, 2000), "");
    EXPECT_EQ(visibleWindowsOf(dialog), windows) << "no message about the missing file";
}
