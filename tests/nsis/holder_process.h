// Test support: a running holder program (holder.c, 32-bit or 64-bit) with the modules it
// was told to load, ended with the object.
#pragma once

#include "child_process.h"

#include <string>
#include <vector>

namespace plw::test {

class Holder {
public:
    // `program` as ChildProcess takes it: "plw_holder.exe" or "x64\\plw_holder64.exe".
    Holder(const wchar_t* program, const std::vector<std::wstring>& modules);
    // Waits until the modules are loaded; false when one did not load.
    bool ready();
    DWORD id() const { return child_.id(); }
    bool isWow64() const;

private:
    z7::test::ChildProcess child_;
};

} // namespace plw::test
