// Mirrored window layout for languages read from right to left: the window, its
// caption and every control it holds run from the right edge, and texts read right to
// left.
#pragma once

#include <windows.h>

#include <cstdint>

namespace z7 {

// Lays `window` and all its descendants out mirrored (WS_EX_LAYOUTRTL) or left to right,
// each child moved to the same distance from its parent's leading edge as before; the
// drop-down lists of its combo boxes follow. Nothing changes when the window is already
// laid out that way. Meant for a dialog whose controls are all created.
void setMirrored(HWND window, bool mirrored);

// setMirrored for the direction of language `languageId`.
void layOutFor(HWND window, std::uint32_t languageId);

} // namespace z7
