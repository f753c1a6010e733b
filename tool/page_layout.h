// Geometry of the pages, in pixels of the page's client area. No platform code.
#pragma once

#include <array>

namespace z7::tool {

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Box&) const = default;
};

// Key settings page: the white panel covers the (hidden) picture area frame widened by
// one pixel to the left and to the top; the logo runs from 105 pixels left of and 32
// above the panel's centre to its bottom-right corner; the frame around the buttons
// keeps 6 pixels from the page's left side and 5 from the panel, with the panel's top
// and bottom.
Box whitePanel(const Box& pictureArea);
Box logoBox(const Box& panel);
Box buttonsFrame(const Box& panel);

// Certificates page: the widths of the four columns for a list `listWidth` pixels wide.
std::array<int, 4> certificateColumnWidths(int listWidth);

// About page: four lines from one third of the page's width to its right edge, the first
// at a quarter of its height, 20 pixels high and 30 apart.
std::array<Box, 4> aboutLines(const Box& page);

} // namespace z7::tool
