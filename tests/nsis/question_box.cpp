/*
 * Finds, reads and answers standard dialog boxes shown by a running installer, polling every 50
 * ms: up to 400 tries (20 s) for a box to appear, and up to 200 tries (10 s) for it to close.
 */
#include "question_box.h"

namespace plw::test {

HWND waitForBox(const std::wstring& caption, HWND other)
{
    for (int i = 0; i < 400; ++i) {
        const HWND box = FindWindowW(L"#32770", caption.c_str());
        if (box && box != other && IsWindowVisible(box))
            return box;
        Sleep(50);
    }
    return nullptr;
}

std::wstring boxText(HWND box)
{
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 4096);
    return text;
}

void answer(HWND box, int button)
{
    // Posting rather than sending keeps the test thread from blocking on the box's own thread.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    for (int i = 0; i < 200 && IsWindow(box); ++i)
        Sleep(50);
}

} // namespace plw::test
