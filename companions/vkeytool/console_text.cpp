/*
 * Writes UTF-8 text to standard output or standard error. A console gets the text converted to
 * UTF-16 through WriteConsoleW, so non-ASCII labels display, while a redirected file or pipe gets
 * the bytes unchanged.
 */
#include "console_text.h"

#include "vkey_store.h"

#include <windows.h>

namespace z7::vkeytool {
namespace {

// The standard handles belong to the process: nothing to close here.
void writeTo(DWORD which, std::string_view utf8)
{
    const HANDLE out = GetStdHandle(which);
    if (!out || out == INVALID_HANDLE_VALUE || utf8.empty())
        return;
    DWORD mode = 0, written = 0;
    // GetConsoleMode succeeds only for a console handle, which is what tells the two cases apart.
    if (GetConsoleMode(out, &mode)) {
        const std::wstring text = vkey::widen(std::string(utf8));
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
        WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
}

} // namespace

void writeOutput(std::string_view utf8) { writeTo(STD_OUTPUT_HANDLE, utf8); }
void writeError(std::string_view utf8) { writeTo(STD_ERROR_HANDLE, utf8); }

} // namespace z7::vkeytool
