// The soft keyboard's owner window among real top-level windows: browser windows by
// title, a host that is not a web service, and windows that do not answer.
#include "browser_window.h"
#include "display_info.h"
#include "product_settings.h"
#include "window_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace z7;
using namespace z7::web;
using namespace z7::test;

namespace {

constexpr wchar_t kHost[] = L"C:\\Program Files\\Korvanet\\D7UraZuveza.exe";

// A browser-like top-level window on a thread of its own that stops answering messages
// once it is made (its thread waits for the end of the test).
class HungWindow {
public:
    // With `foreground`, the window takes the foreground before it stops answering.
    explicit HungWindow(const wchar_t* title, bool foreground = false)
        : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
        , thread_([this, title, foreground] {
            hwnd_ = CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                nullptr, nullptr, nullptr, nullptr);
            ShowWindow(hwnd_, foreground ? SW_SHOW : SW_SHOWNOACTIVATE);
            if (foreground) {
                SetForegroundWindow(hwnd_);
                pumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 2000);
            }
            created_ = true;
            WaitForSingleObject(release_, INFINITE); // hung: no messages are handled
            DestroyWindow(hwnd_);
        })
    {
        pumpUntil([&] { return created_.load(); }, 5000);
    }
    ~HungWindow()
    {
        SetEvent(release_);
        thread_.join();
        CloseHandle(release_);
    }
    HungWindow(const HungWindow&) = delete;
    HungWindow& operator=(const HungWindow&) = delete;
    HWND get() const { return hwnd_; }

private:
    HANDLE release_;
    std::atomic<bool> created_ { false };
    HWND hwnd_ = nullptr;
    std::thread thread_;
};

bool makeForeground(HWND window)
{
    SetForegroundWindow(window);
    pumpUntil([&] { return GetForegroundWindow() == window; }, 1000);
    return GetForegroundWindow() == window;
}

// Starts `program` and dispatches this thread's messages (its windows answer the
// program's title reads) until it ends; its exit code.
DWORD runPumping(const std::wstring& program)
{
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    std::wstring command = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
            nullptr, &startup, &process))
        return 0xFFFFFFFF;
    CloseHandle(process.hThread);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0
        && std::chrono::steady_clock::now() < until)
        pump(0);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
}

std::wstring testFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

} // namespace

TEST(ParentWindow, AWebServiceHostTakesTheLastBrowserWindowOfTheForegroundsKind)
{
    // Made bottom first: each new window opens above the ones before it.
    TopWindow lowestChrome(L"Statements - Google Chrome");
    TopWindow edge(L"Bank - Microsoft\x200B Edge");
    TopWindow bareEdge(L"Microsoft Edge");
    TopWindow notes(L"notes.txt - Notepad");
    TopWindow chrome(L"Online banking - google chrome");
    ASSERT_TRUE(makeForeground(chrome.get()));

    EXPECT_EQ(FindParentWindowFor(kHost), lowestChrome.get()) << "the last match, not the first";
    EXPECT_EQ(RememberedParentWindow(), lowestChrome.get());
    EXPECT_EQ(FindParentWindowFor(L"c:\\svc\\csiipowerservice\\host.exe"), lowestChrome.get());

    ASSERT_TRUE(makeForeground(edge.get()));
    EXPECT_EQ(FindParentWindowFor(kHost), edge.get()) << "a window without the dash is no Edge window";

    ASSERT_TRUE(makeForeground(notes.get()));
    EXPECT_EQ(FindParentWindowFor(kHost), nullptr) << "neither browser in front: no owner";
    EXPECT_EQ(RememberedParentWindow(), nullptr);

    // Loaded by any other program, the foreground window is taken, whatever its title.
    EXPECT_EQ(FindParentWindowFor(L"C:\\Program Files\\Internet Explorer\\iexplore.exe"), notes.get());
    EXPECT_EQ(RememberedParentWindow(), nullptr) << "cleared by every call";
}

TEST(ParentWindow, WindowsThatDoNotAnswerAreSkippedWithinABoundedWait)
{
    HungWindow hungLow(L"Hung below - Google Chrome");
    TopWindow answering(L"Bank - Google Chrome");
    HungWindow hungHigh(L"Hung above - Google Chrome");
    ASSERT_TRUE(makeForeground(answering.get()));

    const auto start = std::chrono::steady_clock::now();
    HWND found = FindParentWindowFor(kHost);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_EQ(found, answering.get()) << "a window that does not answer has no title";
    // Two hung windows, one wait each at most (plus scheduling slack).
    EXPECT_LT(took.count(), 2 * kTitleWaitMs + 600) << took.count() << " ms";
    RecordProperty("scan_with_two_hung_windows_ms", static_cast<int>(took.count()));
    std::printf("scan with two hung windows: %lld ms\n", static_cast<long long>(took.count()));
}

TEST(ParentWindow, InsideTheHostProgramItselfThroughItsName)
{
    const std::wstring folder = testFolder();
    TempFolder hostFolder { L"z7host-" };
    const std::wstring host = hostFolder.path() + L"\\D7UraZuveza.exe";
    ASSERT_TRUE(CopyFileW((folder + L"\\parent_window_probe.exe").c_str(), host.c_str(), FALSE));

    TopWindow lower(L"Other tab - Google Chrome");
    TopWindow chrome(L"Bank - Google Chrome");
    ASSERT_TRUE(makeForeground(chrome.get()));
    const DWORD fromHost = runPumping(host);
    const DWORD fromOther = runPumping(folder + L"\\parent_window_probe.exe");
    DeleteFileW(host.c_str());
    // Another process's window: windows of this test sit above or below it, so only
    // those of this test are compared.
    EXPECT_EQ(fromHost, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(lower.get())));
    EXPECT_EQ(fromOther, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(chrome.get())))
        << "not a host: the foreground window";
}

TEST(ParentWindow, AForegroundWindowThatDoesNotAnswerOwnsNothing)
{
    TopWindow chrome(L"Bank - Google Chrome");
    HungWindow hung(L"Hung - Google Chrome", true);
    ASSERT_EQ(GetForegroundWindow(), hung.get());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FindParentWindowFor(L"C:\\Program Files\\Internet Explorer\\iexplore.exe"), nullptr);
    EXPECT_EQ(FindParentWindowFor(kHost), nullptr) << "its title cannot be read";

    // The information dialog over it opens without it rather than hang.
    User user([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); });
    CDlgDisplayInfo({ 1, nullptr, nullptr }, hung.get()).DoModal();
    user.finish();
    EXPECT_TRUE(user.found());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 3 * kTitleWaitMs + 2000) << took.count() << " ms";
}
