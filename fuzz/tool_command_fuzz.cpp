// The tool's command line decides what a start does: only a single argument can ask for
// the web site ("OpenPLW" anywhere in it) or a close ("kill", the whole argument); every
// other command line runs the dialog or brings the running one forward. The names the
// instances meet by hold the session whatever its number.
#include "fuzz_check.h"
#include "start_decision.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace z7::tool;
    // One byte (bit 0: this start owns the instance), the session number (4 bytes), then
    // the arguments as the command line splits them: UTF-16LE, each ended by a NUL.
    if (size < 5)
        return 0;
    const bool owns = data[0] & 1;
    const std::uint32_t session = static_cast<std::uint32_t>(data[1] | data[2] << 8 | data[3] << 16)
        | static_cast<std::uint32_t>(data[4]) << 24;
    std::vector<std::wstring> arguments { L"Z7Tool.exe" };
    std::wstring argument;
    for (std::size_t i = 5; i + 1 < size; i += 2) {
        const auto c = static_cast<wchar_t>(data[i] | data[i + 1] << 8);
        if (c == L'\0') {
            arguments.push_back(argument);
            argument.clear();
        } else {
            argument += c;
        }
    }
    if (!argument.empty())
        arguments.push_back(argument);

    const StartAction action = decideStart(arguments, owns);
    const bool single = arguments.size() == 2;
    if (single && arguments[1].find(kOpenSiteWord) != std::wstring::npos)
        Z7_FUZZ_CHECK(action == StartAction::OpenWebSite);
    else if (single && arguments[1] == kKillWord)
        Z7_FUZZ_CHECK(action == StartAction::CloseRunning);
    else
        Z7_FUZZ_CHECK(action == (owns ? StartAction::RunDialog : StartAction::ActivateRunning));
    // The program's own name never asks for anything.
    Z7_FUZZ_CHECK(decideStart({ arguments[0] }, owns) == (owns ? StartAction::RunDialog : StartAction::ActivateRunning));

    const std::wstring mutex = instanceMutexName(session);
    const std::wstring expected = std::wstring(L"MutexNameGUID") + kInstanceGuid + L"OEMID" + kInstanceOemId
        + L"SESSIONID" + std::to_wstring(static_cast<int>(session)) + L"APP" + kInstanceApp;
    Z7_FUZZ_CHECK(mutex == expected && mutex.size() < kMutexNameCapacity);
    Z7_FUZZ_CHECK(browserCommandLine(arguments.back()) == L" " + arguments.back());
    return 0;
}
