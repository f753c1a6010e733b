// Soak of the running key management tool: the device monitor and the tool run against a
// private key folder; z7vkey plugs a second key and pulls it again, the monitor tells the
// tool, and the tool rebuilds its key list each time. The probe measures the tool's
// process after a warm-up and at the end.
//
//   z7_tool_soak.exe <fixture folder> [rebuilds] [warm-up rebuilds]

#include "child_process.h"
#include "perf_support.h"
#include "process_windows.h"
#include "product_settings.h"

#include <cstdio>
#include <string>

namespace {

using namespace z7;

constexpr DWORD kRebuildWaitMs = 20000;
constexpr char kRebuildCall[] = "QuillT_GetSlotList";

bool z7vkey(const std::wstring& arguments)
{
    return test::runProgram(L"z7vkey.exe", arguments, 30000).exitCode == 0;
}

// Waits until the tool has started `count` rebuilds in all, and a little longer, so that
// the last one has ended.
bool waitForRebuilds(const perf::KeyFolder& keys, std::size_t count)
{
    const ULONGLONG until = GetTickCount64() + kRebuildWaitMs;
    while (keys.callsStartingWith(kRebuildCall) < count) {
        if (GetTickCount64() > until)
            return false;
        Sleep(10);
    }
    // The rebuild's own calls end with this one for the plugged key; for a pull the slot
    // list is the last call.
    Sleep(50);
    return keys.callsStartingWith(kRebuildCall) == count;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: z7_tool_soak <fixture folder> [rebuilds] [warm-up rebuilds]\n");
        return 2;
    }
    const std::wstring fixtures = argv[1];
    const int rebuilds = argc > 2 ? _wtoi(argv[2]) : 200;
    const int warmUp = argc > 3 ? _wtoi(argv[3]) : 10;

    perf::KeyFolder keys;
    test::SavedProductSettings settings;
    settings.setInstallPath(perf::programFolder());
    if (!z7vkey(L"demo 1 " + test::commandLine({ fixtures }))) {
        std::fprintf(stderr, "z7_tool_soak: cannot plug the first key\n");
        return 1;
    }
    test::ChildProcess monitor(L"Z7Svr_PLW.exe", L"");
    test::ChildProcess tool(L"Z7Tool.exe", L"");
    const HWND dialog = test::waitForDialogOf(tool.id(), 30000);
    if (!monitor.started() || !tool.started() || !dialog || !waitForRebuilds(keys, 1)) {
        std::fprintf(stderr, "z7_tool_soak: the tool did not come up\n");
        return 1;
    }

    std::size_t done = 1;
    int status = 0;
    // One rebuild: the second key plugged in (even numbers) or pulled (odd ones).
    const auto rebuild = [&](int n) {
        const bool plug = n % 2 == 0;
        if (!z7vkey(plug ? L"demo 2 " + test::commandLine({ fixtures }) : std::wstring(L"pull 2")))
            return false;
        return waitForRebuilds(keys, ++done);
    };
    for (int n = 0; n < warmUp; ++n)
        if (!rebuild(n)) {
            std::fprintf(stderr, "z7_tool_soak: no rebuild after warm-up change %d\n", n);
            return 1;
        }
    const auto start = perf::probe(tool.id());
    for (int n = 0; n < rebuilds && status == 0; ++n)
        if (!rebuild(warmUp + n)) {
            std::fprintf(stderr, "z7_tool_soak: no rebuild after change %d\n", n);
            status = 1;
        }
    const auto end = perf::probe(tool.id());
    if (!start || !end) {
        std::fprintf(stderr, "z7_tool_soak: the probe failed\n");
        status = 1;
    } else {
        perf::printSoak("SOAK tool-rebuilds", rebuilds, { *start, *end });
        if (status == 0 && !perf::flat({ *start, *end }))
            status = 3;
    }

    test::runProgram(L"Z7Tool.exe", L"kill", 30000);
    tool.wait(10000);
    test::runProgram(L"Z7Svr_PLW.exe", L"/stop", 30000);
    monitor.wait(10000);
    return status;
}
