// Test support for the management object: its registration for the test program, and
// the two kinds of client a counter application may be: an early-bound C++ client
// calling IQMXManage through its function table, and a JScript run by the 64-bit script
// host (late-bound through IDispatch). Both report a call the same way.
#pragma once

#include "plw_qmxmanage.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace z7::test {

// The built server, beside the test program.
std::wstring managePath();

// Runs regsvr32 on the server (silently); its exit code, nullopt when it did not end.
std::optional<DWORD> regsvr32(bool unregister);

// A program of the system folder run to its end in `folder`, with what it printed.
struct SystemRun {
    std::optional<DWORD> exitCode; // nullopt: it did not start or did not end in time
    std::string output;
};
SystemRun runSystemProgram(const wchar_t* program, const std::wstring& arguments,
    const std::wstring& folder, DWORD milliseconds = 60000);

enum class Method { BankInitUsbkey, BankLogin, GetMediaID, BankInitUsbkeyPad };
const char* methodName(Method method);

// BankLogin's argument: `text` repeated `repeat` times.
struct PinArgument {
    PinArgument() = default;
    PinArgument(std::wstring unit, std::size_t times = 1)
        : text(std::move(unit))
        , repeat(times)
    {
    }
    std::wstring text;
    std::size_t repeat = 1;
    std::wstring expanded() const;
};

struct CallOutcome {
    std::int32_t code = 0; // the failure HRESULT (the result code), 0 for success
    std::wstring text; // the error description
    std::wstring value; // the result: pulRet in decimal, or the BSTR; empty when unset
};

// Early-bound: the outcome, plus what only such a client can see.
struct EarlyOutcome : CallOutcome {
    bool resultWritten = false; // the [out, retval] argument was written
    std::wstring source; // the error information's source
    GUID interfaceId = GUID_NULL; // the error information's interface
};
EarlyOutcome callEarlyBound(Method method, const PinArgument& argument = {});

// Through the 64-bit script host, creating the object by `progId`.
CallOutcome callThroughScript(Method method, const PinArgument& argument = {},
    const wchar_t* progId = L"plw_qmxmanage.QMXManage");

} // namespace z7::test
