// The tool's one busy flag: set while a PIN operation or a certificate deletion runs,
// so that no second one starts and the pages cannot be switched meanwhile.
#pragma once

namespace z7::tool {

inline bool& busyFlag()
{
    static bool busy = false;
    return busy;
}

// Sets the busy flag for the lifetime of the object.
class BusyScope {
public:
    BusyScope() { busyFlag() = true; }
    ~BusyScope() { busyFlag() = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

} // namespace z7::tool
