// Test support: a program of the test's bin folder run as a child process, ended on
// every path out of the test.
#pragma once

#include "win_handles.h"

#include <optional>
#include <string>
#include <vector>

namespace z7::test {

// The folder of the running test program, where the stand-ins are built too.
std::wstring binFolder();

// A command-line tail with each argument quoted as the C runtime splits it again.
std::wstring commandLine(const std::vector<std::wstring>& arguments);

class ChildProcess {
public:
    // Starts `program` from the bin folder, or from where an absolute path says. With
    // `capture`, its standard output and error go to files that output() and errors() read.
    ChildProcess(const wchar_t* program, const std::wstring& arguments, bool capture = false);
    // Terminates the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return static_cast<bool>(process_); }
    // The exit code once the program has ended within `milliseconds`; nullopt while it runs.
    std::optional<DWORD> wait(DWORD milliseconds);
    DWORD id() const { return id_; }
    std::string output() const;
    std::string errors() const;

private:
    unique_handle process_;
    DWORD id_ = 0;
    std::wstring outputFile_;
    std::wstring errorFile_;
};

struct Finished {
    DWORD exitCode = 0xFFFFFFFF; // stays so when the program did not end in time
    std::string output;
    std::string errors;
};

// Runs a console program of the bin folder to its end, capturing what it printed.
Finished runProgram(
    const wchar_t* program, const std::wstring& arguments, DWORD milliseconds = 30000);

} // namespace z7::test
