#include "pad_driver.h"

#include "display_info_res.h"
#include "pad_indicator.h"

#include <thread>
#include <vector>

namespace z7::test {
namespace {

constexpr UINT kSendWaitMs = 10000;
constexpr int kCapsKeyOfFullLayout = web::pad_control::kKeyFirst + 44;
constexpr std::size_t kChunk = 1 << 20;

LRESULT send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendWaitMs, &result);
    return static_cast<LRESULT>(result);
}

// Counts the unmasked PIN in `bytes`.
std::size_t countIn(
    const std::uint8_t* bytes, std::size_t size, const std::uint8_t* masked, std::size_t length)
{
    std::size_t found = 0;
    for (std::size_t i = 0; i + length <= size; ++i) {
        std::size_t j = 0;
        while (j < length && (bytes[i + j] ^ kPinMask) == masked[j])
            ++j;
        found += j == length;
    }
    return found;
}

} // namespace

std::size_t occurrencesInMemory(const std::uint8_t* masked, std::size_t length)
{
    if (length == 0)
        return 0;
    // The copy buffer is skipped: it holds what was read.
    auto* copy = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, kChunk + length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!copy)
        return 0;
    std::size_t found = 0;
    MEMORY_BASIC_INFORMATION info {};
    for (auto* at = static_cast<std::uint8_t*>(nullptr);
         VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<std::uint8_t*>(info.BaseAddress) + info.RegionSize) {
        const bool readable = info.State == MEM_COMMIT && info.Type == MEM_PRIVATE
            && !(info.Protect & (PAGE_GUARD | PAGE_NOACCESS))
            && (info.Protect
                & (PAGE_READWRITE | PAGE_READONLY | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE
                    | PAGE_EXECUTE_READ));
        if (!readable || info.AllocationBase == copy)
            continue;
        const auto* base = static_cast<const std::uint8_t*>(info.BaseAddress);
        for (std::size_t offset = 0; offset < info.RegionSize; offset += kChunk) {
            // Each chunk with the bytes that follow it, so that no PIN is cut in two; a PIN
            // that starts in those bytes does not fit and is counted with the next chunk.
            const std::size_t want = std::min(kChunk + length - 1, info.RegionSize - offset);
            SIZE_T got = 0;
            if (!ReadProcessMemory(GetCurrentProcess(), base + offset, copy, want, &got))
                continue;
            found += countIn(copy, got, masked, length);
        }
    }
    SecureZeroMemory(copy, kChunk + length);
    VirtualFree(copy, 0, MEM_RELEASE);
    return found;
}

HWND waitForWindow(
    DWORD pid, const std::function<bool(HWND)>& accept, std::chrono::milliseconds wait)
{
    struct Search {
        DWORD pid;
        const std::function<bool(HWND)>* accept;
        HWND found;
    } search { pid, &accept, nullptr };
    const auto until = Clock::now() + wait;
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
    text[std::size(text) - 1] = L'\0';
    return text;
}

bool isPadWindow(HWND window) { return GetDlgItem(window, web::pad_control::kCancel) != nullptr; }

bool isInfoWindow(HWND window)
{
    return GetDlgItem(window, IDC_INFO_MAIN) != nullptr && !isPadWindow(window);
}

HWND waitForPad(DWORD pid) { return waitForWindow(pid, isPadWindow); }

HWND waitForInfo(DWORD pid) { return waitForWindow(pid, isInfoWindow); }

std::wstring readAndCloseInfo(HWND info)
{
    if (!info)
        return L"<no information dialog>";
    const std::wstring text = windowText(GetDlgItem(info, IDC_INFO_MAIN));
    send(GetDlgItem(info, IDOK), BM_CLICK, 0, 0);
    waitUntilGone(info);
    return text;
}

bool waitUntilGone(HWND window, std::chrono::milliseconds wait)
{
    const auto until = Clock::now() + wait;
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
    for (const auto& [id, text] : faces())
        if (text == face) {
            click(id);
            return true;
        }
    return false;
}

bool PadDriver::pressChar(char c) const
{
    const std::wstring face = c == '&' ? L"&&" : std::wstring(1, static_cast<wchar_t>(c));
    if (press(face))
        return true;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter)
        return false;
    click(kCapsKeyOfFullLayout);
    return press(face);
}

std::wstring PadDriver::strength() const
{
    return windowText(GetDlgItem(pad_, web::pad_control::kStrengthValue));
}

} // namespace z7::test
