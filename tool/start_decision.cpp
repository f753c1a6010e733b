/*
 * Chooses what a start does from its arguments and instance ownership, and builds the instance
 * mutex name and the browser command line.
 */
#include "start_decision.h"

#include <cwchar>

namespace z7::tool {

StartAction decideStart(const std::vector<std::wstring>& arguments, bool ownsInstance)
{
    const bool single = arguments.size() == 2;
    // Tested before the kill word, so "xOpenPLWx" opens the site whether or not an instance runs.
    if (single && arguments[1].find(kOpenSiteWord) != std::wstring::npos)
        return StartAction::OpenWebSite;
    const bool kill = single && arguments[1] == kKillWord;
    if (kill)
        return StartAction::CloseRunning;
    return ownsInstance ? StartAction::RunDialog : StartAction::ActivateRunning;
}

std::wstring instanceMutexName(std::uint32_t sessionId)
{
    wchar_t name[kMutexNameCapacity] = {};
    // Session 3 gives "...SESSIONID3APP..." in the name.
    std::swprintf(name, kMutexNameCapacity, L"MutexNameGUID%lsOEMID%lsSESSIONID%dAPP%ls",
        kInstanceGuid, kInstanceOemId, static_cast<int>(sessionId), kInstanceApp);
    return name;
}

std::wstring browserCommandLine(const std::wstring& address) { return L" " + address; }

} // namespace z7::tool
