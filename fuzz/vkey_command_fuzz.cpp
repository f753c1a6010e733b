// The stand-ins' command lines: z7vkey's arguments are parsed or refused with a reason,
// and what parses is a command the tool can carry out (a slot in range, a valid
// container and key pair, a key that its key file writes and reads back); the device
// monitor's arguments ask it to stop or to run.
#include "fuzz_check.h"
#include "monitor_logic.h"
#include "vkey_command.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);

    // z7vkey: the arguments after the program, each ended by a NUL.
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t end = line.find('\0', at);
        if (end == std::string::npos)
            end = line.size();
        arguments.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    using namespace z7::vkeytool;
    const ParsedCommand parsed = parseCommand(arguments);
    Z7_FUZZ_CHECK(parsed.command.has_value() == parsed.error.empty());
    if (parsed.command) {
        const Command& command = *parsed.command;
        Z7_FUZZ_CHECK(command.slot <= kMaxSlot);
        if (command.verb == Verb::AddCert || command.verb == Verb::AddPair) {
            Z7_FUZZ_CHECK(command.spec == 1 || command.spec == 2);
            Z7_FUZZ_CHECK(!command.container.empty() && command.container.size() <= z7::vkey::kMaxContainerName);
        }
        if (command.verb == Verb::Plug) {
            const std::string file = z7::vkey::formatKeyFile(command.key);
            const auto again = z7::vkey::parseKeyFile(file);
            Z7_FUZZ_CHECK(again && z7::vkey::formatKeyFile(*again) == file);
        }
    }

    // The device monitor: its command line as one text.
    const std::wstring wide(line.begin(), line.end());
    const auto command = z7::monitor::parseCommand(wide);
    if (command == z7::monitor::Command::Stop) {
        const auto first = wide.find_first_not_of(L" \t");
        Z7_FUZZ_CHECK(first != std::wstring::npos && (wide[first] == L'/' || wide[first] == L'-'));
    }
    return 0;
}
