/*
 * Starts test programs in a controlled environment and keeps registry state safe around tests.
 * runProgram narrows PATH for the child to the system folders, adding the bin folder only when
 * asked, and starts the child in the temporary folder. The child's standard output and error go to
 * a fresh temporary file; runProgram waits at most a minute, then reads the file back as lines and
 * deletes it. regsvr32 and runScript both go through runProgram; RegisteredControl registers the
 * control with regsvr32 for as long as it lives, and the test classes build on it with one
 * registration per suite, then one COM apartment and control instance per test. SavedValue takes a
 * copy of one registry value and puts it back when it is destroyed.
 */
#include "control_fixture.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace z7::test {
namespace {

// Milliseconds, so one minute; runProgram kills a child still running after this and reports a
// failure.
constexpr DWORD kProgramTimeout = 60000;

std::wstring environmentValue(const wchar_t* name)
{
    // A first call with no buffer returns the size needed including the terminating NUL, or 0 when
    // the variable is not set (or the call fails), which gives an empty result.
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0)
        return {};
    std::wstring value(n, L'\0');
    // The second call returns the length without the NUL, so the resize drops the terminator from
    // the string.
    value.resize(GetEnvironmentVariableW(name, value.data(), n));
    return value;
}

// Sets an environment variable of this process (inherited by children) for a while.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value)
        : name_(name)
        , saved_(environmentValue(name))
    {
        SetEnvironmentVariableW(name, value.c_str());
    }
    // An empty saved value means the variable was absent (or empty) before, so it is removed
    // instead of being set to empty text.
    ~ScopedVariable() { SetEnvironmentVariableW(name_, saved_.empty() ? nullptr : saved_.c_str()); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Points at the caller's string and must outlive the object; every caller here passes a
    // literal.
    const wchar_t* name_;
    std::wstring saved_;
};

std::wstring captureFile()
{
    // Counts up for every call in this process; together with the process id it gives each run its
    // own file name within one test run.
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"z7script-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(++counter) + L".out";
}

std::vector<std::string> readLines(const std::wstring& path)
{
    std::vector<std::string> lines;
    // Read sharing of write and read keeps the open from failing if another handle to the file is
    // still open; a file that cannot be opened yields no lines.
    unique_file file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return lines;
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    // Reads the whole file into memory before splitting; the loop ends on a read error or at end
    // of file (n == 0).
    while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
        text.append(buffer, n);
    std::size_t at = 0;
    // Splits on LF and drops one CR before it, so "a\r\n\r\nb\n" gives "a", "", "b"; a final LF
    // adds no empty line because `at` then equals the size.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

} // namespace

// The control as built, in the same bin folder that runProgram adds to PATH for companions.
std::wstring controlPath() { return binFolder() + L"\\plw_qmxusbkey.dll"; }

std::wstring systemProgram(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    // With an empty name the result ends in a backslash; runProgram uses that form for the PATH
    // entry.
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

ProgramRun runProgram(
    const std::wstring& program, const std::vector<std::wstring>& arguments, bool companions)
{
    ProgramRun run;
    // The system folder first, then (or not) the bin folder: nothing else on the path.
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    // PATH replaced outright: system folder and Windows folder only, so nothing from the test
    // machine's own PATH is found.
    std::wstring path = systemProgram(L"") + L";" + windows;
    if (companions)
        path += L";" + binFolder();
    // Set in this process because CreateProcessW gets a null environment and the child inherits
    // it; the old PATH comes back when the function returns, on every return.
    ScopedVariable pathVariable(L"PATH", path);

    std::vector<std::wstring> words { program };
    words.insert(words.end(), arguments.begin(), arguments.end());
    // commandLine quotes each word; the program is also the first word so the child sees a usual
    // argv[0].
    std::wstring line = commandLine(words); // CreateProcessW may write into it
    const std::wstring outputFile = captureFile();
    {
        // Inheritable handle, together with bInheritHandles TRUE below, so the child can write to
        // the same file.
        SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
        unique_file output(CreateFileW(outputFile.c_str(), GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, nullptr));
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output.get();
        // Output and error share one handle and file, so run.lines holds both, in the order they
        // were written.
        startup.hStdError = output.get();
        PROCESS_INFORMATION info {};
        // The temporary folder as working folder: the control must not find the
        // libraries there by chance.
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, temp,
                &startup, &info)) {
            // run.exitCode keeps its initial value from ProgramRun, which callers then see as a
            // failure.
            ADD_FAILURE() << "cannot start the program, error " << GetLastError();
            return run;
        }
        unique_handle process(info.hProcess);
        unique_handle thread(info.hThread);
        if (WaitForSingleObject(process.get(), kProgramTimeout) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 1);
            ADD_FAILURE() << "the program did not end in time";
            return run;
        }
        // The inner block ends here so the output handle is closed before the file is read and
        // deleted.
        GetExitCodeProcess(process.get(), &run.exitCode);
    }
    run.lines = readLines(outputFile);
    DeleteFileW(outputFile.c_str());
    return run;
}

DWORD regsvr32(bool unregister, const std::wstring& module)
{
    // /s keeps regsvr32 from showing message boxes, which would block the run until the timeout.
    std::vector<std::wstring> arguments { L"/s" };
    if (unregister)
        arguments.push_back(L"/u");
    arguments.push_back(module);
    // No companions: registration must work with nothing from the bin folder on PATH; exit code 0
    // means success.
    return runProgram(systemProgram(L"regsvr32.exe"), arguments, false).exitCode;
}

RegisteredControl::RegisteredControl()
    : ok_(regsvr32(false) == 0)
{
}

// Unregisters even when registration failed; the exit code is ignored.
RegisteredControl::~RegisteredControl() { regsvr32(true); }

// Once per suite, before its first test; SetUp relies on registration_ being set by this.
void RegisteredControlTest::SetUpTestSuite() { registration_ = new RegisteredControl(); }

void RegisteredControlTest::TearDownTestSuite()
{
    delete registration_;
    registration_ = nullptr;
}

// A failed registration makes every test of the suite fail fatally here instead of running against
// an unregistered control.
void RegisteredControlTest::SetUp() { ASSERT_TRUE(registration_->ok()) << "regsvr32 failed"; }

void ControlTest::SetUp()
{
    RegisteredControlTest::SetUp();
    // Stops before COM is touched when the registration check already failed.
    if (HasFatalFailure())
        return;
    // A single-threaded apartment for this thread, as an in-process control of this kind expects.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_QMXUSBKey, nullptr, CLSCTX_INPROC_SERVER, IID_IQMXUSBKey,
                  reinterpret_cast<void**>(control.put())),
        S_OK);
}

void ControlTest::TearDown()
{
    // The instance is released before the apartment is left; releasing it after CoUninitialize
    // would call into a torn-down apartment.
    control.reset();
    CoUninitialize();
}

ProgramRun runScript(
    const wchar_t* script, const std::vector<std::wstring>& operations, bool companions)
{
    // //nologo keeps the host's banner out of run.lines, so the lines are only what the script
    // prints.
    std::vector<std::wstring> arguments { L"//nologo",
        std::wstring(Z7_SCRIPT_DIR) + L"\\" + script };
    arguments.insert(arguments.end(), operations.begin(), operations.end());
    return runProgram(systemProgram(L"cscript.exe"), arguments, companions);
}

SavedValue::SavedValue(HKEY root, const wchar_t* path, const wchar_t* name, REGSAM view)
    : name_(name)
{
    // Creates the key when missing; `view` is OR'd into the access, so a flag such as
    // KEY_WOW64_64KEY picks the registry view.
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                  KEY_QUERY_VALUE | KEY_SET_VALUE | view, nullptr, key_.put(), nullptr),
        ERROR_SUCCESS);
    DWORD size = 0;
    // First call only learns the type and size; absent values leave existed_ false so the
    // destructor deletes the value again.
    if (RegQueryValueExW(key_.get(), name, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
        data_.resize(size);
        existed_ = RegQueryValueExW(key_.get(), name, nullptr, &type_, data_.data(), &size)
            == ERROR_SUCCESS;
        // The second read may report a smaller size than the first; data_ keeps exactly what was
        // read.
        data_.resize(size);
    }
}

SavedValue::~SavedValue()
{
    // Restores the old type and bytes exactly, or removes a value that was not there before; the
    // key itself is left in place even if the constructor created it.
    if (existed_)
        RegSetValueExW(
            key_.get(), name_.c_str(), 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
    else
        RegDeleteValueW(key_.get(), name_.c_str());
}

// Removes the value now; the destructor still restores the saved one afterwards.
void SavedValue::remove() { RegDeleteValueW(key_.get(), name_.c_str()); }

void SavedValue::set(DWORD type, const void* data, std::size_t bytes)
{
    // ASSERT_EQ in a void function: a failure ends only this call, not the calling test.
    ASSERT_EQ(RegSetValueExW(key_.get(), name_.c_str(), 0, type, static_cast<const BYTE*>(data),
                  static_cast<DWORD>(bytes)),
        ERROR_SUCCESS);
}

// The size counts the terminating NUL: "abc" gives (3 + 1) * 2 = 8 bytes.
void SavedValue::setText(const std::wstring& text, DWORD type)
{
    set(type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

std::optional<std::wstring> SavedValue::text() const
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_.get(), name_.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || type != REG_SZ)
        return std::nullopt;
    // One character more than the stored size so a value stored without its NUL still has room for
    // a terminator.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    RegQueryValueExW(
        key_.get(), name_.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    value.resize(size / sizeof(wchar_t));
    // Drops the stored terminator (and any extra NULs): "first" stored in 12 bytes gives 6
    // characters, trimmed to 5; an empty value gives "".
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    return value;
}

} // namespace z7::test
