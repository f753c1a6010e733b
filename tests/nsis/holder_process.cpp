/*
 * Runs the holder program with its modules on the command line. ready() polls for the holder's
 * named event and treats an early process exit as a failed load; isWow64 asks the system whether
 * the process runs under WOW64.
 */
#include "holder_process.h"

namespace plw::test {

Holder::Holder(const wchar_t* program, const std::vector<std::wstring>& modules)
    : child_(program, z7::test::commandLine(modules))
{
}

bool Holder::ready()
{
    const std::wstring name = L"plw_holder_ready_" + std::to_wstring(child_.id());
    for (int i = 0; i < 200 && child_.started(); ++i) {
        const z7::unique_handle event(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
        if (event)
            return WaitForSingleObject(event.get(), 10000) == WAIT_OBJECT_0;
        // Each round waits up to 50 ms for the child to exit; this both paces the polling and
        // notices a child that quit early.
        if (child_.wait(50))
            return false; // it ended: a module did not load
    }
    return false;
}

bool Holder::isWow64() const
{
    const z7::unique_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id()));
    BOOL wow64 = FALSE;
    return process && IsWow64Process(process.get(), &wow64) && wow64;
}

} // namespace plw::test
