/*
 * Computes page geometry as plain boxes. It derives the white panel from a picture area, places
 * the logo and the buttons frame relative to that panel, splits the certificate list into column
 * widths and stacks the about page's four text lines. Each function depends only on its argument
 * and the fixed offsets below.
 */
#include "page_layout.h"

namespace z7::tool {
namespace {

constexpr int kLogoLeftOfCentre = 105;
constexpr int kLogoAboveCentre = 32;
constexpr int kFrameLeft = 6;
constexpr int kFrameGap = 5;
constexpr int kLineHeight = 20;
constexpr int kLinePitch = 30;

} // namespace

Box whitePanel(const Box& pictureArea)
{
    // Grows the area by one pixel to the left and top only.
    return { pictureArea.left - 1, pictureArea.top - 1, pictureArea.right, pictureArea.bottom };
}

Box logoBox(const Box& panel)
{
    const int centreX = (panel.left + panel.right) / 2;
    const int centreY = (panel.top + panel.bottom) / 2;
    // For example, a panel of 0,0,400,200 has its centre at (200, 100), which gives a logo box of
    // 95,68,400,200.
    return { centreX - kLogoLeftOfCentre, centreY - kLogoAboveCentre, panel.right, panel.bottom };
}

Box buttonsFrame(const Box& panel)
{
    // Runs from x = 6 to five pixels left of the panel, over the panel's full height.
    return { kFrameLeft, panel.top, panel.left - kFrameGap, panel.bottom };
}

std::array<int, 4> certificateColumnWidths(int listWidth)
{
    // For example, a width of 600 gives 200, 100, 148 and 148, which leaves 4 pixels unused.
    return { listWidth / 3, listWidth / 6, listWidth / 4 - 2, listWidth / 4 - 2 };
}

std::array<Box, 4> aboutLines(const Box& page)
{
    std::array<Box, 4> lines;
    const int left = page.left + page.width() / 3;
    int top = page.top + page.height() / 4;
    // Lines are 20 pixels high and start 30 apart, from a quarter of the page's height; for
    // example, a page with top 0 and height 200 gives tops of 50, 80, 110 and 140.
    for (Box& line : lines) {
        line = { left, top, page.right, top + kLineHeight };
        top += kLinePitch;
    }
    return lines;
}

} // namespace z7::tool
