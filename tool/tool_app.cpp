#include "tool_app.h"

#include "csp_binding.h"
#include "deployment.h"
#include "hyperlink.h"
#include "main_dialog.h"
#include "registry.h"
#include "resource.h"
#include "start_decision.h"
#include "win_handles.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace z7::tool {
namespace {

constexpr DWORD kInstanceWaitMilliseconds = 100;
constexpr const wchar_t kBrowserAppPath[]
    = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iexplore.exe";
constexpr std::size_t kBrowserPathBytes = 2 * 1024;

std::vector<std::wstring> commandArguments()
{
    int count = 0;
    unique_local<LPWSTR*> argv(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::wstring> arguments;
    for (int i = 0; argv && i < count; ++i)
        arguments.emplace_back(argv.get()[i]);
    return arguments;
}

std::uint32_t sessionOfThisProcess()
{
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return session;
}

// The browser's program path (the default value of its App Paths key); empty if absent.
std::wstring browserPath()
{
    unique_hkey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBrowserAppPath, 0, KEY_QUERY_VALUE, key.put())
        != ERROR_SUCCESS)
        return {};
    return readString(key.get(), L"", kBrowserPathBytes).value_or(std::wstring());
}

// Starts the browser on the bank's site; where it cannot start, the shell opens the same
// text with the default browser. Nothing is waited for.
void openBankSite()
{
    const std::wstring program = browserPath();
    const std::wstring arguments = browserCommandLine(deployment::kBankUrl);
    std::vector<wchar_t> line(arguments.begin(), arguments.end());
    line.push_back(L'\0');
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started {};
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            &startup, &started)) {
        unique_handle process(started.hProcess);
        unique_handle thread(started.hThread);
        return;
    }
    ShellExecuteW(nullptr, L"open", arguments.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Passes the request on to the running instance's activation window, if there is one.
void signalRunningInstance(bool close)
{
    if (HWND running = FindWindowW(kActivationClass, nullptr))
        PostMessageW(running, close ? WM_CLOSE : WM_ACTIVATE, kActivationCode, 0);
}

} // namespace

CQuillToolsApp::CQuillToolsApp(HINSTANCE instance)
    : instance_(instance)
{
    CHyperlink::registerClass();
    processCsp();
    keyNoticeMessage();
}

int CQuillToolsApp::run()
{
    // The instance is owned from here until the program ends; only the handle is closed,
    // after the main dialog is gone.
    unique_handle instanceMutex(
        CreateMutexW(nullptr, FALSE, instanceMutexName(sessionOfThisProcess()).c_str()));
    const bool ownsInstance = instanceMutex
        && WaitForSingleObject(instanceMutex.get(), kInstanceWaitMilliseconds) == WAIT_OBJECT_0;

    switch (decideStart(commandArguments(), ownsInstance)) {
    case StartAction::OpenWebSite:
        openBankSite();
        return 0;
    case StartAction::CloseRunning:
        signalRunningInstance(true);
        return 0;
    case StartAction::ActivateRunning:
        signalRunningInstance(false);
        return 0;
    case StartAction::RunDialog:
        break;
    }

    INITCOMMONCONTROLSEX controls {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    createActivationWindow();

    CQuillToolsDlg dialog;
    mainDialog_ = &dialog;
    dialog.runModal(nullptr, IDD_QUILLTOOLS_DIALOG);
    mainDialog_ = nullptr;
    return 0;
}

void CQuillToolsApp::createActivationWindow()
{
    WNDCLASSW windowClass {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &CQuillToolsApp::activationProc;
    windowClass.hInstance = instance_;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = kActivationClass;
    RegisterClassW(&windowClass);
    // Hidden, and kept until the process ends: later starts find the instance by it.
    HWND window = CreateWindowExW(
        0, kActivationClass, kActivationTitle, 0, 0, 0, 0, 0, nullptr, nullptr, instance_, nullptr);
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LRESULT CALLBACK CQuillToolsApp::activationProc(
    HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* app
        = reinterpret_cast<const CQuillToolsApp*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    HWND dialog = app && app->mainDialog_ ? app->mainDialog_->hwnd() : nullptr;
    switch (message) {
    case WM_ACTIVATE:
        if (wParam == kActivationCode && dialog)
            SetForegroundWindow(dialog);
        return 0;
    case WM_CLOSE:
        if (dialog)
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace z7::tool
