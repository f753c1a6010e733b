// The frame every export of the plug-in runs in: the installer's call arguments, taking
// parameters off its string stack, writing results into its variables, the debugger
// trace, and the helpers several exports share.
#pragma once

#include "nsis_abi.h"
#include "system_version.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace plw {

// Pops the top stack entry into `into`, cut to `capacity` - 1 characters and to the
// installer's string size, echoes it to the debugger output and frees the entry. With an
// empty stack `into` keeps its contents and the result is false.
bool popParameter(std::wstring& into, std::size_t capacity);

// Writes `text` into variable `index`, cut to the installer's string size and terminated.
void setVariable(int index, std::wstring_view text);
// The usual result variable, $R0.
inline void setResult(std::wstring_view text) { setVariable(nsis::kVariableR0, text); }

// The installer's window, the owner of anything the plug-in shows.
HWND callerWindow();

// One line on the debugger output.
void trace(std::wstring_view text);

// The process runs under WOW64 (IsWow64Process, looked up at run time; missing: no).
bool runningUnderWow64();

// Enables SeDebugPrivilege in the process token; failures are ignored.
void enableDebugPrivilege();

// The extended version information of the system.
bool readSystemVersion(SystemVersion& version);

// `text` in the ANSI code page, cut at a character boundary to at most `maxBytes` bytes.
std::string toAnsi(std::wstring_view text, std::size_t maxBytes);

// Runs one export: stores the installer's arguments for the helpers above, runs `body`
// and keeps any exception from reaching the installer.
void runExport(HWND parent, int stringSize, wchar_t* variables, nsis::StackEntry** stackTop,
    const wchar_t* name, void (*body)()) noexcept;

} // namespace plw

// Defines an export with the installer's plug-in signature (caller cleans the stack); the
// block after the macro is its body.
#define PLW_EXPORT(name)                                                                   \
    static void name##_body();                                                             \
    extern "C" void __cdecl name(HWND parent, int stringSize, wchar_t* variables,          \
        plw::nsis::StackEntry** stackTop, void* /*extra*/)                                 \
    {                                                                                      \
        plw::runExport(parent, stringSize, variables, stackTop, L## #name, name##_body);   \
    }                                                                                      \
    static void name##_body()
