// Stands in for a program that the tool starts (the browser, a link's target): appends
// the command line it was given, as one UTF-8 line, to the file named by Z7_PROBE_LOG.
#include "win_handles.h"

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t log[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"Z7_PROBE_LOG", log, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 1;
    const wchar_t* line = GetCommandLineW();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? static_cast<std::size_t>(bytes) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), bytes, nullptr, nullptr);
    text.back() = '\n';
    z7::unique_file file(CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file
            && WriteFile(
                file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
        ? 0
        : 2;
}
