// z7vkey: plugs, pulls and shows the keys of the virtual U-shield from a shell.
// Exit codes: 0 done, 1 bad usage (usage on stderr), 2 the operation failed.
#include "console_text.h"
#include "vkey_command.h"
#include "vkey_operations.h"
#include "vkey_store.h"

#include <windows.h>

using namespace z7;
using namespace z7::vkeytool;

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(vkey::narrow(argv[i]));

    const ParsedCommand parsed = parseCommand(arguments);
    if (!parsed.command) {
        writeError("z7vkey: " + parsed.error + "\n");
        writeError(usageText());
        return 1;
    }
    if (!parsed.command->folder.empty())
        SetEnvironmentVariableW(L"Z7VKEY_DIR", vkey::widen(parsed.command->folder).c_str());

    const std::string failure = runCommand(*parsed.command);
    if (!failure.empty()) {
        writeError("z7vkey: " + failure + "\n");
        return 2;
    }
    return 0;
}
