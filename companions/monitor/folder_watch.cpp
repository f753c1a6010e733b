/*
 * Holds a change notification on one folder and recreates it lazily: a failed rearm drops the
 * handle, and retry opens a new one only when none is held.
 */
#include "folder_watch.h"

namespace z7::monitor {

FolderWatch::FolderWatch(std::wstring folder)
    : folder_(std::move(folder))
{
    retry();
}

void FolderWatch::rearm()
{
    if (change_ && !FindNextChangeNotification(change_.get()))
        change_.reset();
}

void FolderWatch::retry()
{
    if (change_)
        return;
    constexpr DWORD kChanges
        = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
    change_.reset(FindFirstChangeNotificationW(folder_.c_str(), FALSE, kChanges));
}

} // namespace z7::monitor
