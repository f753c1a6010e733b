/* Test helper: loads every module named on its command line, signals the event
   "plw_holder_ready_<process id>" and waits until it is ended. Exit code 2 when a module
   does not load. Built as a 32-bit and as a 64-bit program. */
#include <windows.h>

#include <stdio.h>

int wmain(int argc, wchar_t** argv)
{
    wchar_t name[64];
    HANDLE ready;
    int i;
    for (i = 1; i < argc; ++i)
        if (!LoadLibraryW(argv[i]))
            return 2;
    swprintf(name, 64, L"plw_holder_ready_%lu", GetCurrentProcessId());
    ready = CreateEventW(NULL, TRUE, TRUE, name);
    Sleep(INFINITE);
    CloseHandle(ready);
    return 0;
}
