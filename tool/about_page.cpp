/*
 * The about page creates four static lines of its own inside the dialog and fills the second with
 * the provider name once. The third (version) and fourth (rights notice) come from PageTexts in
 * the stored language, each time the page is created or the language changes.
 */
#include "about_page.h"

#include "cert_logic.h"
#include "page_layout.h"
#include "page_texts.h"
#include "resource.h"
#include "text_keys.h"

namespace z7::tool {
namespace {

constexpr std::array<int, 4> kLineIds
    = { IDC_ABOUT_LINE1, IDC_ABOUT_LINE2, IDC_ABOUT_LINE3, IDC_ABOUT_LINE4 };

std::wstring providerName()
{
    const std::string name = kProviderName;
    return std::wstring(name.begin(), name.end()); // plain ASCII
}

} // namespace

CQuillAbout::CQuillAbout(const wchar_t* pinpadModule)
    : texts_(pinpadModule)
{
}

CQuillAbout::~CQuillAbout() = default;

bool CQuillAbout::create(HWND parent)
{
    return DialogBase::create(parent, IDD_DIALOG_ABOUT) != nullptr;
}

void CQuillAbout::setLanguage(std::uint32_t languageId)
{
    languageId_ = languageId;
    showTexts();
}

BOOL CQuillAbout::onInitDialog()
{
    RECT rect {};
    GetWindowRect(hwnd(), &rect);
    // The window rectangle comes in screen coordinates and is mapped into the dialog's client
    // coordinates, where the child lines are placed.
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&rect), 2);
    const auto boxes = aboutLines({ rect.left, rect.top, rect.right, rect.bottom });
    const auto font = SendMessageW(hwnd(), WM_GETFONT, 0, 0);
    const std::wstring provider = providerName();
    const std::array<const wchar_t*, 4> fixed = { L"", provider.c_str(), L"", L"" };
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Box& box = boxes[i];
        lines_[i] = CreateWindowExW(0, L"STATIC", fixed[i], WS_CHILD | WS_VISIBLE, box.left,
            box.top, box.width(), box.height(), hwnd(),
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLineIds[i])), GetModuleHandleW(nullptr),
            nullptr);
        // The dialog's own font, so the created lines look like the template's controls.
        SendMessageW(lines_[i], WM_SETFONT, static_cast<WPARAM>(font), TRUE);
        ShowWindow(lines_[i], SW_SHOW);
    }
    showTexts();
    return TRUE;
}

bool CQuillAbout::onCommand(WORD id, WORD, HWND)
{
    // True marks the two ids as handled; every other id is left to the default handling.
    return id == IDOK || id == IDCANCEL; // Enter and Escape do nothing on a page
}

// Lines 3 and 4 in the language in force; lines 1 and 2 never change.
void CQuillAbout::showTexts()
{
    // setLanguage may come before the page exists; the lines are then made and filled by
    // onInitDialog.
    if (!lines_[2])
        return;
    const std::wstring version
        = fillPlaceholder(texts_.text(languageId_, text_key::kVersion), kToolVersion);
    SetWindowTextW(lines_[2], version.c_str());
    SetWindowTextW(lines_[3], texts_.text(languageId_, text_key::kCopyright).c_str());
}

} // namespace z7::tool
