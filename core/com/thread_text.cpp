#include "thread_text.h"

#include <windows.h>

#include <climits>

namespace z7::com {
namespace {

// The ANSI code page of the thread's locale (the process's when the locale has none).
UINT threadAnsiCodePage()
{
    DWORD codePage = 0;
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
            reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t))
            == 0
        || codePage == CP_ACP)
        return GetACP();
    return codePage;
}

} // namespace

std::wstring widenThreadAnsi(std::string_view text)
{
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const UINT codePage = threadAnsiCodePage();
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, out.data(), n);
    return out;
}

std::optional<std::size_t> narrowThreadAnsiInto(
    std::wstring_view text, std::uint8_t* out, std::size_t capacity)
{
    if (text.empty())
        return 0;
    // Every UTF-16 unit takes at least one byte in any code page: longer text cannot fit,
    // and is refused before any of it is converted.
    if (!out || text.size() > capacity || capacity > INT_MAX)
        return std::nullopt;
    const UINT codePage = threadAnsiCodePage();
    // UTF-8 takes no default character; an unpaired surrogate fails the call instead.
    const bool utf8 = codePage == CP_UTF8;
    BOOL substituted = FALSE;
    const int n = WideCharToMultiByte(codePage, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
        text.data(), static_cast<int>(text.size()), reinterpret_cast<char*>(out),
        static_cast<int>(capacity), nullptr, utf8 ? nullptr : &substituted);
    if (n <= 0 || substituted)
        return std::nullopt;
    return static_cast<std::size_t>(n);
}

} // namespace z7::com
