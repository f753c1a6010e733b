// Test support for the web key control: its registration through the system's
// regsvr32, the 64-bit script host running a test script, and registry values saved
// and put back around a test.
#pragma once

#include "child_process.h"
#include "com_ptr.h"
#include "plw_qmxusbkey.h"
#include "win_handles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace z7::test {

// The control as built in the test's bin folder (binFolder()).
std::wstring controlPath();
std::wstring systemProgram(const wchar_t* name);

struct ProgramRun {
    DWORD exitCode = 0xFFFFFFFF; // stays so when the program did not end in time
    std::vector<std::string> lines; // what it printed on its standard output
};

// Runs `program` with `arguments` (each quoted) to its end. With `companions`, the
// program's PATH leads to the test's bin folder, where the control finds the token, PIN
// pad and provider libraries; without, it finds none.
ProgramRun runProgram(const std::wstring& program, const std::vector<std::wstring>& arguments,
    bool companions = true);

// regsvr32 /s [/u] on the control; its exit code.
DWORD regsvr32(bool unregister, const std::wstring& module = controlPath());

// The control registered for the lifetime of the object.
class RegisteredControl {
public:
    RegisteredControl();
    ~RegisteredControl();
    RegisteredControl(const RegisteredControl&) = delete;
    RegisteredControl& operator=(const RegisteredControl&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// A test of the control with the control registered once for the test suite.
class RegisteredControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

private:
    static inline RegisteredControl* registration_ = nullptr;
};

// A test of the control from an early-bound C++ client: for each test a single-threaded
// apartment with one instance of the registered control, created by CLSID through COM. A
// derived SetUp prepares what the instance must find before it calls this one.
class ControlTest : public RegisteredControlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    com_ptr<IQMXUSBKey> control;
};

// A script of tests/webcontrol/scripts run by the 64-bit cscript with these operations.
ProgramRun runScript(
    const wchar_t* script, const std::vector<std::wstring>& operations, bool companions = true);

// One registry value (in the view `view`, 0 for the process's own) saved when the
// object is made and put back (or removed again) when it goes.
class SavedValue {
public:
    SavedValue(HKEY root, const wchar_t* path, const wchar_t* name, REGSAM view = 0);
    ~SavedValue();
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

    void remove();
    void set(DWORD type, const void* data, std::size_t bytes);
    void setText(const std::wstring& text, DWORD type = REG_SZ); // with its NUL
    // The value as REG_SZ text; nullopt when absent or of another type.
    std::optional<std::wstring> text() const;

private:
    unique_hkey key_;
    std::wstring name_;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

inline constexpr const wchar_t kControlKeyPath[] = L"SoftWare\\Korvanet\\193Z7_PLW";

} // namespace z7::test
