// Benchmark: the tool's start, from creating its process to its main dialog shown,
// against the minimal dialog program with the same controls (z7_minimal_dialog.exe),
// side by side in each round under the same Wine; one demo key is plugged in. Each
// program is closed again (WM_CLOSE) and waited for before the next start.
//
//   z7_bench_tool_start.exe <fixture folder> [rounds]

#include "child_process.h"
#include "perf_support.h"
#include "product_settings.h"

#include <cstdio>
#include <string>

namespace {

using namespace z7;

constexpr DWORD kShowWaitMs = 30000;
constexpr DWORD kSettleMs = 200;

BOOL CALLBACK findDialog(HWND window, LPARAM data)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (IsWindowVisible(window) && std::wstring(name) == L"#32770") {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}

// The visible dialog of the thread `thread`, if it shows one.
HWND shownDialog(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(thread, findDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Milliseconds from the process's creation to its main thread's dialog shown; the
// program is closed and waited for. Negative on failure.
double timeStart(const std::wstring& program)
{
    const std::wstring path = perf::programFolder() + L"\\" + program;
    std::wstring line = L"\"" + path + L"\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info {};
    const double start = perf::nowMilliseconds();
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            &startup, &info))
        return -1;
    unique_handle process(info.hProcess);
    unique_handle thread(info.hThread);
    HWND dialog = nullptr;
    while (!(dialog = shownDialog(info.dwThreadId))) {
        if (perf::nowMilliseconds() - start > kShowWaitMs
            || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0)
            return -1;
        Sleep(1);
    }
    const double shown = perf::nowMilliseconds() - start;
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.get(), kShowWaitMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        return -1;
    }
    // The system finishes with the ended process before the next one starts.
    Sleep(kSettleMs);
    return shown;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: z7_bench_tool_start <fixture folder> [rounds]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 20;
    perf::KeyFolder keys;
    test::SavedProductSettings settings;
    settings.setInstallPath(perf::programFolder());
    if (test::runProgram(L"z7vkey.exe", L"demo 1 " + test::commandLine({ argv[1] }), 30000).exitCode
        != 0) {
        std::fprintf(stderr, "z7_bench_tool_start: cannot plug the demo key\n");
        return 1;
    }
    const std::wstring tool = L"Z7Tool.exe", minimal = L"z7_minimal_dialog.exe";
    // Warm-up: both programs once, so that both start from the same caches.
    if (timeStart(tool) < 0 || timeStart(minimal) < 0) {
        std::fprintf(stderr, "z7_bench_tool_start: a program did not show its dialog\n");
        return 1;
    }
    std::vector<double> toolTimes, minimalTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        const bool toolFirst = round % 2 == 0;
        const double a = timeStart(toolFirst ? tool : minimal);
        const double b = timeStart(toolFirst ? minimal : tool);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "z7_bench_tool_start: a program did not show its dialog\n");
            return 1;
        }
        const double toolMs = toolFirst ? a : b, minimalMs = toolFirst ? b : a;
        toolTimes.push_back(toolMs);
        minimalTimes.push_back(minimalMs);
        ratios.push_back(toolMs / minimalMs);
    }
    const auto t = perf::spread(toolTimes), m = perf::spread(minimalTimes),
               r = perf::spread(ratios);
    std::printf("start to main dialog shown, one demo key plugged in, %d rounds\n", rounds);
    std::printf(
        "  Z7Tool.exe      median %8.1f ms  (min %8.1f, max %8.1f)\n", t.median, t.min, t.max);
    std::printf(
        "  minimal dialog  median %8.1f ms  (min %8.1f, max %8.1f)\n", m.median, m.min, m.max);
    std::printf("RATIO tool-start %.3f %.3f %.3f\n", r.median, r.min, r.max);
    return 0;
}
