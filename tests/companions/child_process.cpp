/*
 * Starts a program of the test's bin folder, or one given by an absolute path, as a child process.
 * Capturing children get their standard output and error as inheritable temp files that output()
 * and errors() read back. The destructor ends a child still running and deletes those files.
 * runProgram chains construction, wait and reading into one call, and commandLine with quoted
 * builds argument tails the C runtime splits back unchanged.
 */
#include "child_process.h"

#include "vkey_store.h"

namespace z7::test {
namespace {

std::wstring captureFile(const wchar_t* kind)
{
    // Process id plus this counter keeps each capture file's name unique across children and test
    // processes.
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"z7child-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(++counter) + L"." + kind;
}

// Inheritable, because CreateProcessW below inherits handles exactly when capturing.
unique_file inheritableFile(const std::wstring& path)
{
    SECURITY_ATTRIBUTES inherit {};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    return unique_file(CreateFileW(path.c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::wstring quoted(const std::wstring& argument)
{
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

} // namespace

std::wstring binFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A result of MAX_PATH or more means a cut path, so the folder is then empty.
    std::wstring folder(path, n < MAX_PATH ? n : 0);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

std::wstring commandLine(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (const auto& argument : arguments)
        line += (line.empty() ? L"" : L" ") + quoted(argument);
    return line;
}

ChildProcess::ChildProcess(const wchar_t* program, const std::wstring& arguments, bool capture)
{
    const std::wstring name(program);
    // A drive letter or a UNC prefix counts as absolute; anything else is looked up in the bin
    // folder.
    const bool absolute = (name.size() > 2 && name[1] == L':') || name.rfind(L"\\\\", 0) == 0;
    const std::wstring path = absolute ? name : binFolder() + L"\\" + name;
    std::wstring line = quoted(path) + L" " + arguments;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    unique_file output, errors;
    if (capture) {
        outputFile_ = captureFile(L"out");
        errorFile_ = captureFile(L"err");
        output = inheritableFile(outputFile_);
        errors = inheritableFile(errorFile_);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output.get();
        startup.hStdError = errors.get();
    }
    PROCESS_INFORMATION info {};
    // On failure process_ stays empty, so started() is false; the capture paths are still set and
    // the destructor deletes them.
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, capture, 0, nullptr, nullptr,
            &startup, &info))
        return;
    // Closes the thread handle on return; the parent's file handles close too, leaving only the
    // child's inherited copies.
    unique_handle thread(info.hThread);
    process_.reset(info.hProcess);
    id_ = info.dwProcessId;
}

ChildProcess::~ChildProcess()
{
    // Waits up to 5 s after terminating, so the child has let go of its capture files before they
    // are deleted.
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 255);
        WaitForSingleObject(process_.get(), 5000);
    }
    if (!outputFile_.empty()) {
        DeleteFileW(outputFile_.c_str());
        DeleteFileW(errorFile_.c_str());
    }
}

std::optional<DWORD> ChildProcess::wait(DWORD milliseconds)
{
    DWORD code = 0;
    // nullopt for a never-started child, a timeout, or a failed exit-code query.
    if (!process_ || WaitForSingleObject(process_.get(), milliseconds) != WAIT_OBJECT_0
        || !GetExitCodeProcess(process_.get(), &code))
        return std::nullopt;
    return code;
}

std::string ChildProcess::output() const { return vkey::readFileBytes(outputFile_).value_or(""); }
std::string ChildProcess::errors() const { return vkey::readFileBytes(errorFile_).value_or(""); }

Finished runProgram(const wchar_t* program, const std::wstring& arguments, DWORD milliseconds)
{
    // If the wait times out, the destructor terminates the child, and exitCode keeps its
    // 0xFFFFFFFF default.
    ChildProcess child(program, arguments, true);
    Finished finished;
    if (const auto code = child.wait(milliseconds)) {
        finished.exitCode = *code;
        finished.output = child.output();
        finished.errors = child.errors();
    }
    return finished;
}

} // namespace z7::test
