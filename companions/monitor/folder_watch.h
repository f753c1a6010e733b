// A change notification on the key folder. The folder may be missing or vanish: then
// there is nothing to wait on, and the watch is tried again on the next poll.
#pragma once

#include "win_handles.h"

#include <string>

namespace z7::monitor {

class FolderWatch {
public:
    explicit FolderWatch(std::wstring folder);

    // The handle that signals a change in the folder; null while the folder is not watched.
    HANDLE handle() const { return change_ ? change_.get() : nullptr; }
    // Waits for the next change after the handle signalled.
    void rearm();
    // Starts watching if the folder could not be watched so far.
    void retry();

private:
    std::wstring folder_;
    unique_change_notification change_;
};

} // namespace z7::monitor
