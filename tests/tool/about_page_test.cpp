// The about page: its four lines, their layout and their language.
#include "about_page.h"
#include "language_file.h"
#include "page_fixture.h"
#include "resource.h"
#include "text_keys.h"

#include <array>

using namespace z7;
using namespace z7::tool;

namespace {

constexpr std::array kLines
    = { IDC_ABOUT_LINE1, IDC_ABOUT_LINE2, IDC_ABOUT_LINE3, IDC_ABOUT_LINE4 };
// The provider line's expected text, the same in every language.
const std::wstring kProvider = L"Korvanet Quill CSP PLWBank v1.0";

// Writes a UTF-16LE language file with a byte-order mark beside the PIN pad library and
// removes it again.
class TemporaryLanguage {
public:
    TemporaryLanguage(std::uint32_t id, const std::wstring& version)
        : path_(test::binFolder() + L"\\langs\\" + std::to_wstring(id) + L".ini")
    {
        const std::wstring text = L"[COMMON_INFO]\r\nSTR_ID_A_VERSION=" + version
            + L"\r\nSTR_ID_A_COPYRITHT=Rights of a test\r\n";
        EXPECT_TRUE(vkey::writeFileAtomically(path_, test::utf16Ini(text)));
    }
    ~TemporaryLanguage() { DeleteFileW(path_.c_str()); }
    TemporaryLanguage(const TemporaryLanguage&) = delete;
    TemporaryLanguage& operator=(const TemporaryLanguage&) = delete;

private:
    std::wstring path_;
};

class AboutPageTest : public test::PageTest {
protected:
    // Missing children are reported with EXPECT, not ASSERT, so an absent line stays nullptr in
    // the result and the test goes on.
    std::array<HWND, 4> open(CQuillAbout& about)
    {
        std::array<HWND, 4> lines {};
        EXPECT_TRUE(about.create(parent.get()));
        ShowWindow(about.hwnd(), SW_SHOW);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i] = test::visibleChild(about.hwnd(), kLines[i]);
            EXPECT_TRUE(lines[i]) << kLines[i];
        }
        return lines;
    }
};

TEST_F(AboutPageTest, LinesAreLaidOutAndFollowTheLanguage)
{
    CQuillAbout about;
    const auto lines = open(about);
    RECT page {};
    GetClientRect(about.hwnd(), &page);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(about.hwnd(), WM_GETFONT, 0, 0));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const RECT line = test::rectIn(about.hwnd(), lines[i]);
        // The lines start a third of the way across and run to the right edge, 30 pixels apart and
        // 20 high. In a 300 by 200 client area they span 100 to 300, and their tops are 50, 80,
        // 110 and 140.
        EXPECT_EQ(line.left, page.right / 3);
        EXPECT_EQ(line.right, page.right);
        EXPECT_EQ(line.top, page.bottom / 4 + 30 * static_cast<int>(i));
        EXPECT_EQ(line.bottom - line.top, 20);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(lines[i], WM_GETFONT, 0, 0)), font);
    }

    struct Case {
        std::uint32_t language;
        const wchar_t* version;
    };
    // The same page is switched between the two languages in turn, so each case also checks that
    // switching replaces the texts that were shown before.
    for (const Case& c : { Case { 2052, L"版本 1.0.0.22" }, Case { 1033, L"Version 1.0.0.22" } }) {
        SCOPED_TRACE(c.language);
        about.setLanguage(c.language);
        EXPECT_EQ(test::windowText(lines[0]), L"");
        EXPECT_EQ(test::windowText(lines[1]), kProvider);
        EXPECT_EQ(test::windowText(lines[2]), c.version);
        EXPECT_EQ(vkey::narrow(test::windowText(lines[3])),
            test::padText(c.language, text_key::kCopyright));
        EXPECT_FALSE(test::windowText(lines[3]).empty());
    }
}

// Only the first "%s" of the version text is filled; nothing else in it is interpreted.
TEST_F(AboutPageTest, VersionTextIsFilledAtItsFirstPlaceholderOnly)
{
    CQuillAbout about;
    const auto lines = open(about);
    struct Case {
        const wchar_t* text;
        const wchar_t* shown;
    };
    // The expected results pass text without "%s" unchanged, replace only the first "%s" with the
    // version, and show "%%", "%d", "%n" and "%x" verbatim.
    const Case cases[] = {
        { L"Release build", L"Release build" },
        { L"v%s, not %s", L"v1.0.0.22, not %s" },
        { L"100%% %d %n %x", L"100%% %d %n %x" },
    };
    // Incremented before use, so the identifiers are 29002, 29003 and 29004. Each case gets its
    // own file name, which is deleted when `file` goes out of scope at the end of the iteration.
    std::uint32_t language = 29001;
    for (const Case& c : cases) {
        SCOPED_TRACE(vkey::narrow(c.text));
        const TemporaryLanguage file(++language, c.text);
        about.setLanguage(language);
        EXPECT_EQ(test::windowText(lines[2]), c.shown);
        EXPECT_EQ(test::windowText(lines[3]), L"Rights of a test");
    }
}

TEST_F(AboutPageTest, WithoutThePinPadLibraryOnlyTheProviderIsShown)
{
    CQuillAbout about(L"Z7Pinpad_Missing.dll");
    const auto lines = open(about);
    about.setLanguage(1033);
    EXPECT_EQ(test::windowText(lines[1]), kProvider);
    EXPECT_EQ(test::windowText(lines[2]), L"");
    EXPECT_EQ(test::windowText(lines[3]), L"");
}

} // namespace
