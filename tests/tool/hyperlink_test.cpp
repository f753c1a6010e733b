// The hyperlink control: its window, its painting and its click.
#include "child_process.h"
#include "hyperlink.h"
#include "product_settings.h"
#include "vkey_store.h"
#include "win_handles.h"

#include <gtest/gtest.h>

using namespace z7;
using tool::CHyperlink;

namespace {

// Reads a window's title through a 512-character buffer; longer titles come back cut short, which
// the short targets used here never reach.
std::wstring windowText(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Gives the window's rectangle in its parent's client coordinates: GetWindowRect reports screen
// coordinates, and mapping both corners as two POINTs makes them comparable with the numbers
// passed to create.
RECT placeInParent(HWND window)
{
    RECT place {};
    GetWindowRect(window, &place);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Each test gets a fresh visible popup as the link's parent.
class Hyperlink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A plain STATIC popup with no owner is enough to host the child control; 400 by 200 holds
        // every link these tests place.
        parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr,
            nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent);
    }
    void TearDown() override
    {
        // A test may destroy the parent itself, so IsWindow keeps the teardown from destroying it
        // twice.
        if (IsWindow(parent))
            DestroyWindow(parent);
    }

    HWND parent = nullptr;
};

} // namespace

// The create arguments are left, top, right and bottom in parent coordinates, as the rectangle
// checks show: 10, 20, 110, 36 gives a 100 by 16 window.
TEST_F(Hyperlink, ChildWindowTitledWithItsTargetRecreatedInPlace)
{
    CHyperlink link;
    ASSERT_TRUE(link.create(10, 20, 110, 36, L"https://bank.example/", parent));
    HWND first = link.hwnd();
    wchar_t className[32] = {};
    GetClassNameW(first, className, 32);
    EXPECT_STREQ(className, tool::kHyperlinkClass);
    EXPECT_EQ(GetParent(first), parent);
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_EQ(windowText(first), L"https://bank.example/");
    const RECT place = placeInParent(first);
    EXPECT_EQ(place.left, 10);
    EXPECT_EQ(place.top, 20);
    EXPECT_EQ(place.right, 110);
    EXPECT_EQ(place.bottom, 36);
    // The window's user data must hold the address of the CHyperlink object that created it.
    EXPECT_EQ(GetWindowLongPtrW(first, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&link));

    // A null target on recreate destroys the old window but keeps the previous target; the new
    // rectangle still applies.
    ASSERT_TRUE(link.recreate(30, 40, 90, 56, nullptr, parent));
    EXPECT_FALSE(IsWindow(first)) << "the old window is gone";
    EXPECT_EQ(windowText(link.hwnd()), L"https://bank.example/")
        << "no target given: the old one stays";
    EXPECT_EQ(placeInParent(link.hwnd()).left, 30);

    ASSERT_TRUE(link.recreate(30, 40, 90, 56, L"C:\\manual.chm", parent));
    EXPECT_EQ(link.target(), L"C:\\manual.chm");
    EXPECT_EQ(windowText(link.hwnd()), L"C:\\manual.chm");

    // Destroying the parent destroys its children; the control must then report a null handle
    // instead of keeping the dead one.
    HWND last = link.hwnd();
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(last));
    EXPECT_EQ(link.hwnd(), nullptr) << "the control lets go of a window destroyed with its parent";
}

TEST_F(Hyperlink, ShowsTheHandAndHandlesTheCursorItself)
{
    CHyperlink link;
    ASSERT_TRUE(link.create(0, 0, 100, 16, L"https://bank.example/", parent));
    ASSERT_TRUE(CHyperlink::handCursor());
    // The arrow goes in first, so a hand seen afterwards can only come from the link's own
    // WM_SETCURSOR handling.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // TRUE from WM_SETCURSOR means the window set the cursor itself and default processing must
    // stop.
    EXPECT_EQ(SendMessageW(link.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link.hwnd()),
                  MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
        TRUE);
    EXPECT_EQ(GetCursor(), CHyperlink::handCursor());
    EXPECT_EQ(GetClassLongPtrW(link.hwnd(), GCLP_HCURSOR), 0) << "no class cursor to undo the hand";
}

// The text is drawn underlined in blue 200, from the top of the window: vertical centring
// without the single-line flag has no effect.
TEST_F(Hyperlink, PaintsItsTextInBlueFromTheTop)
{
    CHyperlink link;
    link.setText(L"Visit the bank");
    constexpr int kWidth = 150, kHeight = 60;
    ASSERT_TRUE(link.create(0, 0, kWidth, kHeight, L"https://bank.example/", parent));
    // Forces the erase and paint at once, so the pixels copied below show the finished drawing.
    RedrawWindow(link.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

    window_dc source(link.hwnd());
    // The window's pixels are copied into a compatible memory bitmap; the inner scope deselects
    // the bitmap before GetDIBits reads it.
    unique_resource<detail::NullTraits<HDC, ::DeleteDC>> memory(CreateCompatibleDC(source.get()));
    unique_gdi<HBITMAP> bitmap(CreateCompatibleBitmap(source.get(), kWidth, kHeight));
    {
        selected_object selected(memory.get(), bitmap.get());
        ASSERT_TRUE(BitBlt(memory.get(), 0, 0, kWidth, kHeight, source.get(), 0, 0, SRCCOPY));
    }
    BITMAPINFO info {};
    // A negative height asks for a top-down DIB, so row 0 is the window's top row; 32 bits give
    // one uint32 per pixel.
    info.bmiHeader = { sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    ASSERT_EQ(
        GetDIBits(memory.get(), bitmap.get(), 0, kHeight, pixels.data(), &info, DIB_RGB_COLORS),
        kHeight);

    int blue = 0, lowest = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((pixels[y * kWidth + x] & 0xFFFFFF) == 0x0000C8) {
                ++blue;
                lowest = y;
            }
    // More than 20 pixels rules out stray matches; a lowest blue row under 30 of the 60 shows the
    // text was not centred.
    EXPECT_GT(blue, 20) << "text in RGB(0, 0, 200)";
    EXPECT_LT(lowest, kHeight / 2) << "drawn from the top, not centred";
}

TEST_F(Hyperlink, ClickHandsTheTargetToTheShell)
{
    test::TempFolder folder(L"z7link-");
    const std::wstring log = folder.path() + L"\\probe.log";
    SetEnvironmentVariableW(L"Z7_PROBE_LOG", log.c_str());
    CHyperlink link;
    link.setText(L"manual");
    // The target is the probe itself, so a click that runs the target leaves a log line naming it.
    ASSERT_TRUE(
        link.create(0, 0, 100, 16, (test::binFolder() + L"\\command_probe.exe").c_str(), parent));
    EXPECT_EQ(SendMessageW(link.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)), 0);
    std::string started;
    // Polls up to 500 times at 20 ms, about ten seconds, stopping at the first non-empty log.
    for (int i = 0; i < 500 && started.empty(); ++i) {
        Sleep(20);
        started = vkey::readFileBytes(log).value_or("");
    }
    // Cleared before the check so later tests start without the variable.
    SetEnvironmentVariableW(L"Z7_PROBE_LOG", nullptr);
    EXPECT_NE(started.find("command_probe.exe"), std::string::npos) << started;
}
