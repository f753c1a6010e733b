/*
 * Builds and runs the key settings page over its dialog template. onInitDialog places a white
 * panel and the install folder's logo bitmap over the picture area, and enables the key buttons
 * only when a key is held. onCommand sends each button click to the PIN and key operations or
 * starts the updater. The shared helpers pick the token functions (from the key list, else the
 * linked ones), re-read the device record and show messages through the PIN pad library in the
 * page's current language. setKeyList and setKey must come before the operations, which return at
 * once without a key.
 */
#include "ushield_setting.h"

#include "page_layout.h"
#include "resource.h"
#include "token_linked.h"
#include "ui_language.h"
#include "updater_launch.h"

namespace z7::tool {
namespace {

constexpr wchar_t kLogoFile[] = L"\\res\\ToolPLWLogo.bmp";

// A child's window rectangle in the client coordinates of `page`.
Box childBox(HWND page, HWND child)
{
    RECT rect {};
    GetWindowRect(child, &rect);
    // A RECT is laid out as two POINTs, so one call maps both corners from screen coordinates to
    // the page's client coordinates.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    return { rect.left, rect.top, rect.right, rect.bottom };
}

} // namespace

// texts_ is built from pinpadModule_'s string; this works because pinpadModule_ is declared, and
// so constructed, before texts_.
CUShieldSetting::CUShieldSetting(const wchar_t* pinpadModule)
    : pinpadModule_(pinpadModule)
    , texts_(pinpadModule_.c_str())
{
}

CUShieldSetting::~CUShieldSetting()
{
    // The window goes before the logo bitmap that its picture shows.
    if (hwnd())
        DestroyWindow(hwnd());
}

bool CUShieldSetting::create(HWND parent)
{
    return DialogBase::create(parent, IDD_DIALOG_USHIELD) != nullptr;
}

void CUShieldSetting::setKeyList(CQuillTokenList* list) { list_ = list; }

void CUShieldSetting::setKey(TokenItemRef key) { key_ = std::move(key); }

void CUShieldSetting::setLanguage(std::uint32_t languageId)
{
    languageId_ = languageId;
    // A page without a key keeps its buttons as they are, so a language change never disables
    // them.
    if (key_)
        enableKeyButtons(true);
}

void CUShieldSetting::enableKeyButtons(bool enable)
{
    for (int id :
        { IDC_CHANGE_PIN, IDC_CHANGE_LABEL, IDC_KEY_INFO, IDC_VERIFY_PIN, IDC_SWITCH_MODE })
        EnableWindow(item(id), enable);
}

BOOL CUShieldSetting::onInitDialog()
{
    layOutPictureArea();
    // The mode button is hidden here, though enableKeyButtons still enables it with the other key
    // buttons.
    ShowWindow(item(IDC_SWITCH_MODE), SW_HIDE);
    enableKeyButtons(static_cast<bool>(key_));
    // TRUE lets the dialog manager set the default focus.
    return TRUE;
}

HWND CUShieldSetting::createStatic(int id, DWORD style, const Box& box)
{
    // The control id travels in the menu parameter, as child windows require.
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | style, box.left, box.top, box.width(),
        box.height(), hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        GetModuleHandleW(nullptr), nullptr);
}

// The white panel over the hidden picture area, the logo on it, and the frame around the
// buttons aligned with the panel. (The template's statics with the same ids stay hidden.)
void CUShieldSetting::layOutPictureArea()
{
    const Box panel = whitePanel(childBox(hwnd(), item(IDC_PICTURE_AREA)));
    // An empty text static paints all of itself with the brush of WM_CTLCOLORSTATIC; it
    // leaves the logo above it alone.
    HWND panelWindow = createStatic(IDC_WHITE_PANEL, SS_LEFT | WS_CLIPSIBLINGS, panel);
    HWND logoWindow = createStatic(IDC_LOGO, SS_BITMAP, logoBox(panel));
    // Raising the logo above the panel in sibling order is what makes the panel's WS_CLIPSIBLINGS
    // leave the logo's area unpainted.
    SetWindowPos(logoWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    const std::wstring logoPath = installPath() + kLogoFile;
    // When the bitmap file is missing or unreadable, logo_ stays empty and the logo static shows
    // nothing.
    logo_.reset(static_cast<HBITMAP>(LoadImageW(
        nullptr, logoPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
    if (logo_)
        SendMessageW(logoWindow, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo_.get()));

    const Box frame = buttonsFrame(panel);
    MoveWindow(item(IDC_BUTTONS_FRAME), frame.left, frame.top, frame.width(), frame.height(), TRUE);
    // Both statics are shown only after the frame has moved, once all three are in place.
    ShowWindow(panelWindow, SW_SHOW);
    ShowWindow(logoWindow, SW_SHOW);
}

bool CUShieldSetting::onCommand(WORD id, WORD code, HWND)
{
    // Other notifications go back to the base class unhandled.
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_VERIFY_PIN:
        verifyPin();
        return true;
    case IDC_CHANGE_PIN:
        changePin();
        return true;
    case IDC_CHANGE_LABEL:
        changeLabel();
        return true;
    case IDC_KEY_INFO:
        showKeyInformation();
        return true;
    case IDC_SWITCH_MODE:
        switchMode();
        return true;
    case IDC_UPDATE:
        startUpdater();
        return true;
    case IDOK:
    case IDCANCEL:
        return true; // Enter and Escape do nothing on a page
    default:
        return false;
    }
}

bool CUShieldSetting::onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    // For WM_CTLCOLORSTATIC, lParam is the static's window and wParam its device context; only the
    // white panel is recoloured, and other statics keep their default colours.
    if (message != WM_CTLCOLORSTATIC
        || GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != IDC_WHITE_PANEL)
        return false;
    SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
    // A stock brush, so it is never deleted.
    result = reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    return true;
}

const TokenFunctions& CUShieldSetting::token() const
{
    // Without a key list, the operations use the linked token functions.
    return list_ ? list_->token() : linkedToken();
}

void CUShieldSetting::refreshKey()
{
    // Needs both a list and a key; otherwise the record stays as last read.
    if (list_ && key_)
        list_->refreshDeviceInfo(key_.get());
}

void CUShieldSetting::showMessage(
    std::uint32_t option, const std::wstring& caption, const std::wstring& text)
{
    showPadMessage(pinpadModule_.c_str(), languageId_, option, caption, text, false);
}

void CUShieldSetting::showOutcome(const wchar_t* captionKey, bool success)
{
    // The caption and the outcome text come from the same text key; the flag picks the success or
    // failure wording.
    showMessage(kPadLanguageId, texts_.text(languageId_, captionKey),
        texts_.outcome(languageId_, captionKey, success));
}

} // namespace z7::tool
