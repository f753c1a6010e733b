// Starts of the real Z7Tool.exe against the virtual key: one instance per session, the
// "kill" and "OpenPLW" starts, and the arguments that are not special.
#include "child_process.h"
#include "deployment.h"
#include "probe_log.h"
#include "product_settings.h"
#include "start_decision.h"
#include "vkey_fixture.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <memory>

using namespace z7;
using tool::kActivationClass;

namespace {

// The browser's App Paths key, which SavedBrowserPath replaces for the tests.
constexpr const wchar_t kBrowserAppPath[]
    = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iexplore.exe";

// Search state handed to collectWindow through EnumWindows' LPARAM.
struct WindowSearch {
    DWORD process = 0;
    bool dialogsOnly = false;
    std::vector<HWND> found;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Sixteen characters are enough for "#32770", the dialog class; a longer class name is cut
    // short and cannot match it.
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner == search.process && IsWindowVisible(window)
        && (!search.dialogsOnly || std::wstring(className) == L"#32770"))
        search.found.push_back(window);
    // Returning TRUE keeps EnumWindows going through every top-level window.
    return TRUE;
}

// The visible top-level windows (or dialogs only) of a process.
std::vector<HWND> windowsOf(DWORD process, bool dialogsOnly)
{
    WindowSearch search { process, dialogsOnly, {} };
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Ending {
    std::optional<DWORD> exitCode; // nullopt: still running at the deadline
    bool showedWindow = false;
};

// Watches a start until it ends, noting whether it ever showed a window.
Ending watchToEnd(test::ChildProcess& start, DWORD milliseconds)
{
    Ending ending;
    test::waitUntil(
        [&] {
            // showedWindow is only ever set, so a window seen at any poll counts even if it closed
            // before the start ended.
            if (!windowsOf(start.id(), false).empty())
                ending.showedWindow = true;
            // wait(0) checks without blocking; an exit code ends the polling.
            ending.exitCode = start.wait(0);
            return ending.exitCode.has_value();
        },
        milliseconds);
    return ending;
}

// The browser's App Paths value (32-bit view, as the tool reads it), replaced for a test.
class SavedBrowserPath {
public:
    SavedBrowserPath()
    {
        // keyExisted_ decides whether the destructor deletes the key or only restores its value.
        keyExisted_
            = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBrowserAppPath, 0, KEY_ALL_ACCESS, key_.put())
            == ERROR_SUCCESS;
        if (!keyExisted_)
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, kBrowserAppPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                nullptr, key_.put(), nullptr);
        DWORD size = 0;
        // The first query passes no buffer and only learns the size; the second fills a buffer of
        // that size.
        if (RegQueryValueExW(key_.get(), L"", nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.emplace(size, 0);
            RegQueryValueExW(key_.get(), L"", nullptr, &type_, saved_->data(), &size);
        }
    }
    ~SavedBrowserPath()
    {
        // The saved value is restored with its original type; if there was none, the test's value
        // is deleted.
        if (saved_)
            RegSetValueExW(
                key_.get(), L"", 0, type_, saved_->data(), static_cast<DWORD>(saved_->size()));
        else
            RegDeleteValueW(key_.get(), L"");
        // The handle is closed before the key it refers to is deleted.
        key_.reset();
        if (!keyExisted_)
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, kBrowserAppPath);
    }
    SavedBrowserPath(const SavedBrowserPath&) = delete;
    SavedBrowserPath& operator=(const SavedBrowserPath&) = delete;

    void set(const std::wstring& program)
    {
        // The size counts the terminating null, as REG_SZ data needs.
        const DWORD bytes = static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t));
        ASSERT_EQ(RegSetValueExW(key_.get(), L"", 0, REG_SZ,
                      reinterpret_cast<const BYTE*>(program.c_str()), bytes),
            ERROR_SUCCESS);
    }

private:
    unique_hkey key_;
    bool keyExisted_ = false;
    DWORD type_ = REG_SZ;
    std::optional<std::vector<BYTE>> saved_;
};

class ToolStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A window of the activation class means another instance is running, which would change
        // what each start does.
        ASSERT_EQ(FindWindowW(kActivationClass, nullptr), nullptr)
            << "a tool instance already runs in this Wine prefix";
        keys.plug(1, test::VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
        settings.setInstallPath(test::binFolder());
        // The probe stands in for the browser; what it was given lands in the key folder.
        browser.set(test::binFolder() + L"\\command_probe.exe");
        // Started tools inherit this environment, so the probe writes its log into the key folder.
        SetEnvironmentVariableW(L"Z7_PROBE_LOG", (keys.folder() + L"\\probe.log").c_str());
    }
    void TearDown() override { SetEnvironmentVariableW(L"Z7_PROBE_LOG", nullptr); }

    // A start of the tool; ended (if it still runs) when the pointer goes.
    static std::unique_ptr<test::ChildProcess> start(const std::vector<std::wstring>& arguments)
    {
        auto child
            = std::make_unique<test::ChildProcess>(L"Z7Tool.exe", test::commandLine(arguments));
        EXPECT_TRUE(child->started());
        return child;
    }

    // The main dialog of a running start, once it shows.
    static HWND waitForDialog(const test::ChildProcess& start)
    {
        HWND dialog = nullptr;
        test::waitUntil(
            [&] {
                const auto dialogs = windowsOf(start.id(), true);
                dialog = dialogs.empty() ? nullptr : dialogs.front();
                return dialog != nullptr;
            },
            20000);
        return dialog;
    }

    // Ends a running instance the way a user's script would: with a "kill" start.
    static void closeWithKill(test::ChildProcess& running)
    {
        // The kill start exits 0, and the running instance ends with 0 as well.
        auto killer = start({ L"kill" });
        EXPECT_EQ(killer->wait(10000), 0u);
        EXPECT_EQ(running.wait(10000), 0u) << "the running instance ends";
    }

    std::vector<std::string> browserStarts() const
    {
        return test::probeStarts(keys.folder() + L"\\probe.log");
    }

    test::VirtualKeys keys;
    test::SavedProductSettings settings;
    SavedBrowserPath browser;
};

// Brackets make empty or blank arguments visible in the trace.
std::string shown(const std::vector<std::wstring>& arguments)
{
    std::string text;
    for (const auto& argument : arguments)
        text += "[" + vkey::narrow(argument) + "]";
    return text;
}

} // namespace

TEST_F(ToolStart, SecondStartBringsTheFirstForwardAndShowsNothing)
{
    auto first = start({});
    HWND dialog = waitForDialog(*first);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(FindWindowW(kActivationClass, nullptr));

    // A window of the test's own in front, so that the activation can be seen.
    HWND own = CreateWindowExW(0, L"STATIC", L"in front", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
        nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(own);
    ASSERT_EQ(GetForegroundWindow(), own);

    auto second = start({});
    const Ending ending = watchToEnd(*second, 10000);
    EXPECT_EQ(ending.exitCode, 0u);
    EXPECT_FALSE(ending.showedWindow);
    EXPECT_TRUE(test::waitUntil([&] { return GetForegroundWindow() == dialog; }, 5000))
        << "the running instance's dialog comes to the front";
    // wait(0) gives no exit code while the process runs, so false means the first instance is
    // still up.
    EXPECT_FALSE(first->wait(0)) << "the first instance keeps running";
    // Exactly one dialog: the second start added none.
    EXPECT_EQ(windowsOf(first->id(), true).size(), 1u);
    DestroyWindow(own);
    closeWithKill(*first);
}

TEST_F(ToolStart, KillClosesTheRunningInstanceOrEndsAtOnce)
{
    // With no instance running, a kill start exits at once.
    auto idleKill = start({ L"kill" });
    Ending ending = watchToEnd(*idleKill, 10000);
    EXPECT_EQ(ending.exitCode, 0u) << "no instance: the start ends at once";
    EXPECT_FALSE(ending.showedWindow);
    EXPECT_FALSE(FindWindowW(kActivationClass, nullptr));

    auto running = start({});
    ASSERT_TRUE(waitForDialog(*running));
    auto killer = start({ L"kill" });
    ending = watchToEnd(*killer, 10000);
    EXPECT_EQ(ending.exitCode, 0u);
    EXPECT_FALSE(ending.showedWindow);
    EXPECT_EQ(running->wait(10000), 0u) << "the running instance closes its dialog and exits";
}

TEST_F(ToolStart, OpenPlwOpensTheSiteAndNeverShowsTheTool)
{
    // Expected probe line: the browser command line for the bank address, a blank and then the
    // address.
    const std::string expected = vkey::narrow(tool::browserCommandLine(deployment::kBankUrl));
    std::size_t opened = 0;
    for (const bool instanceRuns : { false, true }) {
        std::unique_ptr<test::ChildProcess> running;
        if (instanceRuns) {
            running = start({});
            ASSERT_TRUE(waitForDialog(*running));
        }
        // Both arguments contain "OpenPLW", so both count as the site start.
        for (const wchar_t* argument : { L"OpenPLW", L"--goto-OpenPLW-now" }) {
            SCOPED_TRACE(vkey::narrow(argument) + (instanceRuns ? " with an instance" : " alone"));
            auto opener = start({ argument });
            const Ending ending = watchToEnd(*opener, 10000);
            EXPECT_EQ(ending.exitCode, 0u);
            EXPECT_FALSE(ending.showedWindow);
            // opened counts openers across both loops; the log gains one line per opener, so the
            // test waits for that many lines and checks the newest.
            ++opened;
            EXPECT_TRUE(test::waitUntil([&] { return browserStarts().size() >= opened; }, 10000));
            EXPECT_EQ(browserStarts().back(), expected) << "one blank, then the address";
        }
        if (instanceRuns) {
            // The OpenPLW starts do not close the running instance.
            EXPECT_FALSE(running->wait(0)) << "the running instance is left alone";
            closeWithKill(*running);
        } else {
            EXPECT_FALSE(FindWindowW(kActivationClass, nullptr));
        }
    }
    // One browser start per opener: the running instance started none of its own.
    EXPECT_EQ(browserStarts().size(), opened);
}

TEST_F(ToolStart, OtherArgumentsStartTheToolAsUsual)
{
    // None of these is special: two arguments, or a "kill" or "OpenPLW" with the wrong case.
    const std::vector<std::vector<std::wstring>> cases {
        { L"kill", L"now" },
        { L"OpenPLW", L"x" },
        { L"KILL" },
        { L"openplw" },
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(shown(arguments));
        auto tool = start(arguments);
        ASSERT_TRUE(waitForDialog(*tool));
        EXPECT_TRUE(FindWindowW(kActivationClass, nullptr));
        closeWithKill(*tool);
    }
    // No start in these cases started the browser.
    EXPECT_TRUE(browserStarts().empty()) << "no browser for a start that is not special";
}
