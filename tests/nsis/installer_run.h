// Test support: runs the driver installer (driver.nsi, made from its script with the
// plug-in at the start of the test run) silently over a list of export calls and reads
// back what each call left in $R0, $9 and on the stack.
#pragma once

#include "child_process.h"
#include "product_settings.h"

#include <memory>
#include <string>
#include <vector>

namespace plw::test {

struct PluginCall {
    std::wstring name;
    std::vector<std::wstring> parameters; // in script order: the first ends on top
};

struct CallResult {
    std::wstring r0;
    std::wstring var9;
    int left = -1;          // stack entries the call left
    std::wstring leftTexts; // those entries, each in brackets, top first
};

// Every call starts with $R0 and $9 holding this.
inline constexpr wchar_t kUntouched[] = L"<untouched>";

// The driver's file name, for per-program settings of the prefix.
inline constexpr wchar_t kDriverName[] = L"plw_driver.exe";

class InstallerRun {
public:
    // Starts the installer; it runs until its calls are done (or a box it shows is answered).
    explicit InstallerRun(const std::vector<PluginCall>& calls);
    bool started() const { return child_ && child_->started(); }
    // Waits for the installer to end; one result per call that completed.
    std::vector<CallResult> finish(DWORD milliseconds = 60000);

private:
    z7::test::TempFolder folder_;
    std::unique_ptr<z7::test::ChildProcess> child_;
};

// Runs the calls to the end.
std::vector<CallResult> runInstaller(const std::vector<PluginCall>& calls);

// A UTF-16 text as UTF-8, for test messages.
std::string narrow(const std::wstring& text);

} // namespace plw::test
