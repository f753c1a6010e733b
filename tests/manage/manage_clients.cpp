/*
 * Drives the management server from outside the process. It registers the server with regsvr32,
 * runs system programs with their output captured in a temporary file, and calls the four methods
 * in one of two ways. `callEarlyBound` creates the object with CoCreateInstance and fills the
 * result arguments with sentinels before the call, so it can tell whether the method wrote them.
 * On failure it reads the thread's COM error information. `callThroughScript` runs cscript and
 * parses the tab-separated "outcome" line that the script prints. Both need COM initialised and
 * the server registered, which the global test environment does.
 */
#include "manage_clients.h"

#include "child_process.h"
#include "com_ptr.h"
#include "vkey_store.h"

#include <gtest/gtest.h>

namespace z7::test {
namespace {

// Sentinel stored in pulRet before the call. Any other value afterwards means the method wrote the
// argument.
constexpr LONG kUntouched = 0x5A5A5A5A;

std::wstring systemFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure and the needed size (at least MAX_PATH) when the
    // buffer is too small. In both cases the result is an empty path.
    return std::wstring(folder, n < MAX_PATH ? n : 0);
}

std::wstring outputFile()
{
    // The process id keeps concurrent test programs apart, and the static counter keeps successive
    // captures in one process apart, as in "z7manage-4120-3.out".
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"z7manage-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(++counter) + L".out";
}

// "name=value" fields of the script's outcome line.
std::string field(const std::string& line, const std::string& name)
{
    // The tab before the name stops "code" from matching the end of another field name. Example:
    // in "outcome\tcode=-102\ttext=X\t", "code" gives "-102". A missing field gives an empty
    // string.
    const std::string key = "\t" + name + "=";
    const auto at = line.find(key);
    if (at == std::string::npos)
        return {};
    const auto begin = at + key.size();
    return line.substr(begin, line.find('\t', begin) - begin);
}

std::wstring errorText(BSTR* source, GUID* interfaceId)
{
    com_ptr<IErrorInfo> info;
    // GetErrorInfo returns S_FALSE when the thread holds no error object. When there is one, the
    // call also takes it from the thread, so it can be read only once.
    if (GetErrorInfo(0, info.put()) != S_OK || !info)
        return {};
    unique_bstr description;
    info->GetDescription(description.put());
    if (source)
        info->GetSource(source);
    if (interfaceId)
        info->GetGUID(interfaceId);
    return description.get() ? description.get() : L"";
}

} // namespace

std::wstring managePath() { return binFolder() + L"\\plw_qmxmanage.dll"; }

SystemRun runSystemProgram(const wchar_t* program, const std::wstring& arguments,
    const std::wstring& folder, DWORD milliseconds)
{
    SystemRun run;
    const std::wstring path = systemFolder() + L"\\" + program;
    std::wstring line = commandLine({ path }) + L" " + arguments;
    const std::wstring capture = outputFile();
    // The handle must be inheritable, and CreateProcessW is passed TRUE for inheritance, so the
    // child writes stdout and stderr into the capture file.
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    unique_file output(CreateFileW(capture.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION info {};
    // The command line is passed as a mutable buffer, because CreateProcessW may write into it.
    if (CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
            folder.c_str(), &startup, &info)) {
        unique_handle process(info.hProcess), thread(info.hThread);
        DWORD code = 0;
        // On a timeout or a failed exit-code query, the child is killed and exitCode stays
        // nullopt. It also stays nullopt when the program did not start.
        if (WaitForSingleObject(process.get(), milliseconds) == WAIT_OBJECT_0
            && GetExitCodeProcess(process.get(), &code))
            run.exitCode = code;
        else
            TerminateProcess(process.get(), 255);
    }
    // Closes the parent's copy of the handle before the capture is read and deleted. A missing or
    // unreadable file gives empty output.
    output.reset();
    run.output = vkey::readFileBytes(capture).value_or("");
    DeleteFileW(capture.c_str());
    return run;
}

std::optional<DWORD> regsvr32(bool unregister)
{
    // /s keeps regsvr32 from showing its result dialog, which would otherwise block until the
    // timeout.
    const std::wstring arguments
        = std::wstring(unregister ? L"/s /u " : L"/s ") + commandLine({ managePath() });
    return runSystemProgram(L"regsvr32.exe", arguments, binFolder()).exitCode;
}

const char* methodName(Method method)
{
    switch (method) {
    case Method::BankInitUsbkey:
        return "BankInitUsbkey";
    case Method::BankLogin:
        return "BankLogin";
    case Method::GetMediaID:
        return "GetMediaID";
    case Method::BankInitUsbkeyPad:
        return "BankInitUsbkeyPad";
    }
    return "";
}

std::wstring PinArgument::expanded() const
{
    std::wstring out;
    // Example: "7" repeated 1u << 20 times reserves 1,048,576 characters at once, so the string is
    // not reallocated during the loop.
    out.reserve(text.size() * repeat);
    for (std::size_t i = 0; i < repeat; ++i)
        out += text;
    return out;
}

EarlyOutcome callEarlyBound(Method method, const PinArgument& argument)
{
    EarlyOutcome outcome;
    com_ptr<IQMXManage> manage;
    const HRESULT created = CoCreateInstance(CLSID_QMXManage, nullptr, CLSCTX_INPROC_SERVER,
        IID_IQMXManage, reinterpret_cast<void**>(manage.put()));
    EXPECT_EQ(created, S_OK) << "is the server registered?";
    if (!manage)
        return outcome;

    // Clears any error object left on the thread, so a failure can only report the error
    // information that this call set.
    SetErrorInfo(0, nullptr);
    LONG result = kUntouched;
    // serial starts out pointing at this owned BSTR. GetMediaID writing a new pointer is then
    // detected by pointer comparison, and the sentinel is still freed by `untouched`.
    unique_bstr untouched(L"untouched");
    BSTR serial = untouched.get();
    HRESULT hr = E_UNEXPECTED;
    switch (method) {
    case Method::BankInitUsbkey:
        hr = manage->BankInitUsbkey(&result);
        break;
    case Method::BankLogin: {
        const std::wstring pin = argument.expanded();
        unique_bstr text;
        // An empty PIN is passed as a null BSTR, which COM treats as an empty string, rather than
        // as an allocated empty one.
        if (!pin.empty())
            *text.put() = SysAllocStringLen(pin.data(), static_cast<UINT>(pin.size()));
        hr = manage->BankLogin(text.get(), &result);
        break;
    }
    case Method::GetMediaID:
        hr = manage->GetMediaID(&serial);
        break;
    case Method::BankInitUsbkeyPad:
        hr = manage->BankInitUsbkeyPad(&result);
        break;
    }

    // Success codes other than S_OK fold to 0 here, and the next check flags them.
    outcome.code = FAILED(hr) ? static_cast<std::int32_t>(hr) : 0;
    EXPECT_TRUE(FAILED(hr) || hr == S_OK) << "success is S_OK";
    if (FAILED(hr)) {
        unique_bstr source;
        outcome.text = errorText(source.put(), &outcome.interfaceId);
        outcome.source = source.get() ? source.get() : L"";
    }
    if (method == Method::GetMediaID) {
        outcome.resultWritten = serial != untouched.get();
        if (outcome.resultWritten) {
            outcome.value = std::wstring(serial, SysStringLen(serial));
            // The caller owns a BSTR returned through an [out, retval] argument, so it is freed
            // once it has been copied.
            SysFreeString(serial);
        }
    } else {
        outcome.resultWritten = result != kUntouched;
        if (outcome.resultWritten)
            outcome.value = std::to_wstring(result);
    }
    return outcome;
}

CallOutcome callThroughScript(Method method, const PinArgument& argument, const wchar_t* progId)
{
    std::vector<std::wstring> arguments
        = { L"//nologo", Z7_MANAGE_SCRIPT, progId, vkey::widen(methodName(method)) };
    // Only BankLogin takes an argument. The "repeat:N:unit" form, such as "repeat:65:1", lets the
    // script build a long PIN itself, because a megabyte PIN cannot fit within the command-line
    // length limit.
    if (method == Method::BankLogin)
        arguments.push_back(argument.repeat == 1
                ? L"text:" + argument.text
                : L"repeat:" + std::to_wstring(argument.repeat) + L":" + argument.text);
    // Run in the server's folder, where the key libraries are found.
    const SystemRun run = runSystemProgram(L"cscript.exe", commandLine(arguments), binFolder());
    CallOutcome outcome;
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0)) << run.output;
    const auto at = run.output.find("outcome\t");
    EXPECT_NE(at, std::string::npos) << "the script printed no outcome: " << run.output;
    if (at == std::string::npos)
        return outcome;
    // Takes the outcome line up to its line break and appends a tab, so that its last field ends
    // the way `field` expects.
    std::string line = run.output.substr(at, run.output.find_first_of("\r\n", at) - at);
    line += "\t";
    outcome.code = std::stoi(field(line, "code"));
    outcome.text = vkey::widen(field(line, "text"));
    outcome.value = vkey::widen(field(line, "value"));
    return outcome;
}

} // namespace z7::test
