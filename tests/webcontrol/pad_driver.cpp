/*
 * Drives the pad from outside, the way a user would. A process's windows are found by polling
 * EnumWindows until a predicate accepts one. Texts are read and buttons clicked with messages sent
 * under a timeout. PadDriver maps key control identifiers to the faces they show, so a key is
 * pressed by its face, and the faces are reread on every press.
 */
#include "pad_driver.h"

#include "display_info_res.h"
#include "pad_indicator.h"

#include <thread>
#include <vector>

namespace z7::test {
namespace {

// Each message waits at most ten seconds, so a pad that stops answering delays a call instead of
// hanging the test.
constexpr UINT kSendWaitMs = 10000;
constexpr int kCapsKeyOfFullLayout = web::pad_control::kKeyFirst + 44;

LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendWaitMs, &result);
    return static_cast<LRESULT>(result);
}

} // namespace

HWND waitForWindow(
    DWORD pid, const std::function<bool(HWND)>& accept, std::chrono::milliseconds wait)
{
    // The EnumWindows callback must be captureless, so the process id, the predicate and the
    // result travel in this struct through LPARAM.
    struct Search {
        DWORD pid;
        const std::function<bool(HWND)>* accept;
        HWND found;
    } search { pid, &accept, nullptr };
    const auto until = Clock::now() + wait;
    // The do-while searches at least once even with a zero wait, then sleeps 20 ms between passes
    // until the deadline.
    do {
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner == s->pid && IsWindowVisible(window) && (*s->accept)(window)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < until);
    return nullptr;
}

std::wstring windowText(HWND window)
{
    wchar_t text[512] = {};
    send(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    // WM_GETTEXT gets the full 512-character size; zeroing the last slot keeps a full buffer
    // terminated, so at most 511 characters come back.
    text[std::size(text) - 1] = L'\0';
    return text;
}

bool isPadWindow(HWND window) { return GetDlgItem(window, web::pad_control::kCancel) != nullptr; }

bool isInfoWindow(HWND window)
{
    // Windows that also carry the pad's Cancel control are excluded, so the pad is never taken for
    // the information dialog.
    return GetDlgItem(window, IDC_INFO_MAIN) != nullptr && !isPadWindow(window);
}

HWND waitForPad(DWORD pid) { return waitForWindow(pid, isPadWindow); }

HWND waitForInfo(DWORD pid) { return waitForWindow(pid, isInfoWindow); }

std::wstring readAndCloseInfo(HWND info)
{
    if (!info)
        return L"<no information dialog>";
    // The text is read before OK is clicked, because the control goes away with the dialog.
    const std::wstring text = windowText(GetDlgItem(info, IDC_INFO_MAIN));
    send(GetDlgItem(info, IDOK), BM_CLICK, 0, 0);
    waitUntilGone(info);
    return text;
}

bool waitUntilGone(HWND window, std::chrono::milliseconds wait)
{
    const auto until = Clock::now() + wait;
    // A hidden window counts as gone; the deadline is checked only while the window remains, so a
    // vanished window returns true at once.
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::map<int, std::wstring> PadDriver::faces() const
{
    std::map<int, std::wstring> out;
    for (int id = web::pad_control::kKeyFirst; id < web::pad_control::kKeyFirst + 128; ++id)
        if (HWND key = GetDlgItem(pad_, id))
            out[id] = windowText(key);
    return out;
}

void PadDriver::click(int id) const { send(GetDlgItem(pad_, id), BM_CLICK, 0, 0); }

bool PadDriver::press(const std::wstring& face) const
{
    // Faces are read anew because the arrangement may have changed since the last press; the first
    // match in identifier order is clicked.
    for (const auto& [id, text] : faces())
        if (text == face) {
            click(id);
            return true;
        }
    return false;
}

bool PadDriver::pressChar(char c) const
{
    // Button text treats a single & as a mnemonic prefix, so the ampersand key shows "&&".
    const std::wstring face = c == '&' ? L"&&" : std::wstring(1, static_cast<wchar_t>(c));
    if (press(face))
        return true;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter)
        return false;
    // Example: 'K' while lower-case faces show finds no "K", so the case key is clicked and the
    // search is retried; the case stays switched afterwards.
    click(kCapsKeyOfFullLayout);
    return press(face);
}

std::wstring PadDriver::strength() const
{
    return windowText(GetDlgItem(pad_, web::pad_control::kStrengthValue));
}

} // namespace z7::test
