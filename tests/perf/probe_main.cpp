// z7_probe <pid> | --name <program.exe>: prints one line "handles=<n> private=<bytes>"
// with where each figure came from; exit code 1 when the process cannot be measured or
// found, 2 on bad usage.
#include "process_probe.h"

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The first process whose program file is named `name` (case-insensitive); 0 when none.
DWORD processNamed(const wchar_t* name)
{
    std::vector<DWORD> pids(4096);
    DWORD bytes = 0;
    if (!EnumProcesses(pids.data(), static_cast<DWORD>(pids.size() * sizeof(DWORD)), &bytes))
        return 0;
    pids.resize(bytes / sizeof(DWORD));
    for (DWORD pid : pids) {
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process)
            continue;
        wchar_t path[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        const bool named = QueryFullProcessImageNameW(process, 0, path, &length);
        CloseHandle(process);
        if (!named)
            continue;
        const std::wstring file(path, length);
        const std::wstring base = file.substr(file.find_last_of(L"\\/") + 1);
        if (_wcsicmp(base.c_str(), name) == 0)
            return pid;
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    unsigned long pid = 0;
    if (argc == 3 && std::wcscmp(argv[1], L"--name") == 0) {
        pid = processNamed(argv[2]);
        if (pid == 0) {
            std::fprintf(stderr, "z7_probe: no process of that name\n");
            return 1;
        }
    } else if (argc == 2) {
        wchar_t* end = nullptr;
        pid = std::wcstoul(argv[1], &end, 10);
        if (!end || *end != L'\0' || pid == 0) {
            std::fprintf(stderr, "z7_probe: not a process id\n");
            return 2;
        }
    } else {
        std::fprintf(stderr, "usage: z7_probe <pid> | --name <program.exe>\n");
        return 2;
    }
    const z7::perf::ProcessFigures f = z7::perf::measureProcess(pid);
    if (!f.ok) {
        std::fprintf(stderr, "z7_probe: cannot measure process %lu\n", pid);
        return 1;
    }
    std::printf("pid=%lu handles=%lld private=%lld handles_from=%s private_from=%s\n", pid,
        f.handles, f.privateBytes, f.handleSource, f.privateSource);
    return 0;
}
