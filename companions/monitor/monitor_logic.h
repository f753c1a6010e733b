// What the device monitor tells the desktop when the set of plugged-in keys changes, and
// the names it shares with the programs that talk to it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace z7::monitor {

// The notice posted to every top-level window: the registered message with wParam the
// device event and lParam the number of the device-change message.
inline constexpr wchar_t kNoticeMessage[] = L"{059D1DCF-7032-4eb5-A58B-33E72F639DC2}_PLW";
inline constexpr std::uint32_t kDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDeviceRemoval = 0x8004;
inline constexpr std::uint32_t kDeviceChange = 0x219;

// Set by the key management tool after it cleaned up a key pair: rescan at once.
inline constexpr wchar_t kServiceEvent[] = L"Quill_EventName_Z7Svr_PLW.exe";
// One monitor per session; "/stop" sets the stop event of the running one.
inline constexpr wchar_t kInstanceMutex[] = L"Local\\Z7Svr_PLW_Instance";
inline constexpr wchar_t kStopEvent[] = L"Local\\Z7Svr_PLW_Stop";

inline constexpr std::uint32_t kPollMilliseconds = 250;
inline constexpr std::uint32_t kStopWaitMilliseconds = 5000;

struct Notice {
    std::uint32_t slot;
    std::uint32_t event; // kDeviceArrival or kDeviceRemoval
    bool operator==(const Notice&) const = default;
};

// A key as one scan found it: its slot, and which putting-in of the key it is.
struct Presence {
    std::uint32_t slot;
    std::uint32_t insertion;
    bool operator==(const Presence&) const = default;
};

// One notice per key that left or arrived between two scans (lists in any order; one
// entry per slot counts): a slot whose key was put in again (another insertion number)
// has left and arrived. Removals first, then arrivals, each in ascending slot order.
std::vector<Notice> keyChanges(std::vector<Presence> before, std::vector<Presence> after);

enum class Command { Run, Stop };

// The command given by the arguments after the program name: "/stop" (or "-stop", any
// case) asks the running monitor to end; anything else runs the monitor.
Command parseCommand(std::wstring_view arguments);

} // namespace z7::monitor
