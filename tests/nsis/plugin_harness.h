// Test support: calls the plug-in's exports directly, as the installer does, with a
// string stack of global-heap entries and a variable block between two guard zones; and
// a recorder of the plug-in's debugger output.
#pragma once

#include "nsis_abi.h"
#include "plugin_handles.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace plw::test {

class PluginHarness {
public:
    // Loads Plugin_PLW.dll from the test program's folder.
    explicit PluginHarness(int stringSize = 1024);
    ~PluginHarness();
    PluginHarness(const PluginHarness&) = delete;
    PluginHarness& operator=(const PluginHarness&) = delete;

    bool loaded() const { return static_cast<bool>(module_); }
    int stringSize() const { return stringSize_; }

    // Pushes parameters so that the first one ends on top, as a script lists them; each
    // entry has room for string-size characters and is cut to it, as the installer's are.
    void pushParameters(const std::vector<std::wstring>& parameters);
    // Pushes one entry holding all of `text`, however much longer than the string size.
    void pushOversized(const std::wstring& text);
    // The entries left on the stack, top first.
    std::vector<std::wstring> stack() const;

    // Calls an export with the stack and the variable block; false when it is missing.
    bool call(const char* name);

    std::wstring variable(int index) const;
    void setVariable(int index, const std::wstring& text);
    // Whether every character of the block and its guards still holds what the harness
    // put there, apart from the buffers of `changeable` variables.
    bool untouchedExcept(std::initializer_list<int> changeable) const;

private:
    void push(const std::wstring& text, std::size_t room);
    wchar_t* slot(int index);
    const wchar_t* slot(int index) const;

    unique_hmodule module_;
    int stringSize_;
    std::vector<wchar_t> block_; // guard, the variables, guard
    std::vector<wchar_t> expected_;
    nsis::StackEntry* top_ = nullptr;
};

// Collects what the process writes to the debugger output while it lives (the text as
// OutputDebugString passes it on, in the ANSI code page).
class DebugOutputRecorder {
public:
    DebugOutputRecorder();
    ~DebugOutputRecorder();
    DebugOutputRecorder(const DebugOutputRecorder&) = delete;
    DebugOutputRecorder& operator=(const DebugOutputRecorder&) = delete;
    const std::vector<std::string>& lines() const;

private:
    void* handler_;
};

} // namespace plw::test
