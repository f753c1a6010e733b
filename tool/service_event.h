// The device-monitoring service's named event, set after a key pair was cleaned up.
#pragma once

namespace z7::tool {

inline constexpr wchar_t kServiceEventName[] = L"Quill_EventName_Z7Svr_PLW.exe";

// Opens the event by name, sets it and closes it; nothing happens when it does not exist.
void signalKeyService();

} // namespace z7::tool
