#include "updater_launch.h"

#include "wait_cursor.h"
#include "win_handles.h"

#include <string>

namespace z7::tool {

void startUpdater()
{
    const WaitCursor wait;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started {};
    // No application name: the system's search for the program starts in the folder
    // of the running program. CreateProcessW may write to the command line.
    std::wstring commandLine = kUpdaterProgram;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
            CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &started)) {
        const unique_handle process(started.hProcess);
        const unique_handle thread(started.hThread);
    }
}

} // namespace z7::tool
