// What a start of the tool does, from its command line and whether it owns the one
// instance of the session; the names that instances find each other by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace z7::tool {

// The fixed parts of the instance mutex's name and the activation window's class.
inline constexpr const wchar_t kInstanceGuid[] = L"299E7DB91AF94376AAB054268F95BF29";
inline constexpr const wchar_t kInstanceOemId[] = L"";
inline constexpr const wchar_t kInstanceApp[]
    = L"6CD25FBC-418B-451a-90A7-CB9CED6DF31F_TLB_KORVANET";
inline constexpr const wchar_t* kActivationClass = kInstanceApp;
inline constexpr const wchar_t kActivationTitle[] = L"tool";
inline constexpr std::size_t kMutexNameCapacity = 260;
// The wParam of the request a later start posts to the running instance.
inline constexpr std::uint32_t kActivationCode = 0x80000004;

// Only a single argument can ask for one of these (case-sensitive).
inline constexpr const wchar_t kOpenSiteWord[] = L"OpenPLW"; // anywhere in the argument
inline constexpr const wchar_t kKillWord[] = L"kill"; // the whole argument

enum class StartAction {
    OpenWebSite, // open the bank's web site and end, whether or not an instance runs
    CloseRunning, // ask a running instance to close ("kill") and end
    ActivateRunning, // bring the running instance forward and end
    RunDialog, // this start is the instance: run the main dialog
};

// `arguments` as the command line splits, the program itself first.
StartAction decideStart(const std::vector<std::wstring>& arguments, bool ownsInstance);

// "MutexNameGUID<guid>OEMID<oem>SESSIONID<session>APP<app>", one instance per session.
std::wstring instanceMutexName(std::uint32_t sessionId);

// The browser's command line for `address`: one blank, then the address.
std::wstring browserCommandLine(const std::wstring& address);

} // namespace z7::tool
