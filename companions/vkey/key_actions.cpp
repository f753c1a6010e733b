#include "key_actions.h"

#include "../monitor/monitor_logic.h"
#include "secure_buffer.h"
#include "vkey_store.h"

#include <windows.h>

#include <vector>

namespace z7::vkey {
namespace {

std::wstring inKeyFolder(const std::string& name) { return keyDirectory() + L"\\" + widen(name); }

BOOL CALLBACK collectWindow(HWND window, LPARAM windows)
{
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

// The device monitor posts its notice to every top-level window; a real prompt pumps
// messages, so the windows of the prompting thread handle it while the prompt stands.
// A scripted prompt runs no message loop: it hands the notice to those windows itself,
// and they have handled it when this returns.
void announce(std::uint32_t event)
{
    // Registered on each use (the system hands out the same number): a first-use guard
    // would outlive every unload of the library that links this.
    const UINT notice = RegisterWindowMessageW(monitor::kNoticeMessage);
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) {
        if (IsWindow(window))
            SendMessageW(window, notice, event, monitor::kDeviceChange);
    }
}

// The first line of the answer queue, if it is an action.
std::optional<std::pair<std::string, KeyAction>> queuedAction()
{
    auto bytes = readFileBytes(keyDirectory() + L"\\answers.txt");
    if (!bytes)
        return std::nullopt;
    std::string_view first(*bytes);
    first = first.substr(0, first.find('\n'));
    if (!first.empty() && first.back() == '\r')
        first.remove_suffix(1);
    std::optional<std::pair<std::string, KeyAction>> found;
    if (auto action = keyActionOfLine(first))
        found.emplace(std::string(first), std::move(*action));
    // Other answers may hold PINs.
    secureWipe(bytes->data(), bytes->size());
    return found;
}

} // namespace

bool performKeyAction(const KeyAction& action)
{
    if (action.kind == KeyAction::Kind::Pull) {
        const auto key = loadKey(action.slot);
        if (!key || !writeFileAtomically(inKeyFolder(pulledKeyFile(action.slot)), formatKeyFile(*key))
            || !removeKey(action.slot))
            return false;
        announce(monitor::kDeviceRemoval);
        return true;
    }
    if (loadKey(action.slot))
        return false; // the slot holds a key
    const auto bytes = readFileBytes(inKeyFolder(action.file));
    const auto key = bytes ? parseKeyFile(*bytes) : std::nullopt;
    if (!key || !saveKey(action.slot, *key))
        return false;
    announce(monitor::kDeviceArrival);
    return true;
}

void performQueuedKeyActions()
{
    while (const auto queued = queuedAction()) {
        const auto& [line, action] = *queued;
        const auto taken = popAnswer();
        if (!taken || *taken != line)
            return; // the queue did not move: leave it alone
        const bool done = performKeyAction(action);
        logShown("action\tline=" + line + "\tdone=" + (done ? "1" : "0"));
    }
}

} // namespace z7::vkey
