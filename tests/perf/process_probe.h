// Handle count and private bytes of a process, as the soaks compare them before and after
// their loops. The system's own figures (GetProcessHandleCount, the PrivateUsage of
// GetProcessMemoryInfo) are taken where the system gives them; Wine 8 answers 0 for
// another process, and then the handles are counted in the system's handle list and the
// private bytes summed over the process's committed private regions.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace z7::perf {

struct ProcessFigures {
    bool ok = false;
    long long handles = -1;
    long long privateBytes = -1;
    const char* handleSource = "";
    const char* privateSource = "";
};

ProcessFigures measureProcess(DWORD pid);

// The handle values of `pid` in the system's handle list, ascending.
std::vector<unsigned> handleValues(DWORD pid);
// What a handle of this process is: its kind and, where it has one, its name.
std::wstring describeHandle(unsigned value);

} // namespace z7::perf
