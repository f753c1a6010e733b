/*
 * Switches a window between mirrored and left-to-right layout. It first records each descendant's
 * rectangle in its parent's client coordinates. It then flips the extended style on the window,
 * each descendant and each combo box's drop-down list. Finally it puts every child back at the
 * recorded numbers, which now count from the other edge, and redraws the frame.
 */
#include "window_layout.h"

#include "text_direction.h"

#include <vector>

namespace z7 {
namespace {

bool isMirrored(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
}

void flip(HWND window, bool mirrored)
{
    LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    style
        = mirrored ? (style | WS_EX_LAYOUTRTL) : (style & ~static_cast<LONG_PTR>(WS_EX_LAYOUTRTL));
    SetWindowLongPtrW(window, GWL_EXSTYLE, style);
}

// A child and its place in its parent's client area, counted from the parent's leading
// edge (MapWindowPoints counts from the right in a mirrored parent).
struct Placed {
    HWND window;
    RECT rect;
};

BOOL CALLBACK collect(HWND child, LPARAM param)
{
    auto& children = *reinterpret_cast<std::vector<Placed>*>(param);
    RECT rect {};
    GetWindowRect(child, &rect);
    // The parent is taken from each child, since EnumChildWindows also visits grandchildren.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    children.push_back({ child, rect });
    return TRUE;
}

} // namespace

void setMirrored(HWND window, bool mirrored)
{
    // The early return keeps a repeated call from moving the children back to mirrored positions.
    if (!window || isMirrored(window) == mirrored)
        return;
    std::vector<Placed> children;
    EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&children));

    flip(window, mirrored);
    for (const Placed& child : children) {
        flip(child.window, mirrored);
        COMBOBOXINFO combo {};
        combo.cbSize = sizeof combo;
        if (GetComboBoxInfo(child.window, &combo) && combo.hwndList)
            flip(combo.hwndList, mirrored);
    }
    // The same numbers now count from the other edge.
    for (const Placed& child : children) {
        SetWindowPos(child.window, nullptr, child.rect.left, child.rect.top,
            child.rect.right - child.rect.left, child.rect.bottom - child.rect.top,
            SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // SWP_FRAMECHANGED makes the window recompute its non-client area, so the caption follows the
    // new direction.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RedrawWindow(
        window, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void layOutFor(HWND window, std::uint32_t languageId)
{
    setMirrored(window, readsRightToLeft(languageId));
}

} // namespace z7
