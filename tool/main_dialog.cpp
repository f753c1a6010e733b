/*
 * Implements the main dialog's behaviour. onInitDialog builds, in order, the language selector,
 * the three pages inside the tab control, the key selector, the texts and the two links, then lays
 * the dialog out for the language in force. After that, work arrives as combo box selections
 * through onCommand, tab switches through onNotify, and the device monitor's registered message
 * through onMessage. The key selector is rebuilt from the token list at start and on each arrival
 * or removal notice. The selected key is found again by looking for its key text inside the
 * selector's entry, and handPagesTheKey passes the list and that key to the settings and
 * certificate pages.
 */
#include "main_dialog.h"

#include "busy_flag.h"
#include "csp_binding.h"
#include "resource.h"
#include "text_keys.h"
#include "token_linked.h"
#include "wait_cursor.h"
#include "win_handles.h"
#include "window_layout.h"

#include <commctrl.h>

#include <array>
#include <cstring>

namespace z7::tool {
namespace {

// Client pixels of the two links along the dialog's bottom edge.
constexpr RECT kWebLinkRect { 15, 365, 195, 381 };
// The help link starts at kHelpLinkLeft and is as wide as its text plus kHelpLinkPadding (see
// helpLinkRect), so its width follows the language.
constexpr int kHelpLinkLeft = 210;
constexpr int kHelpLinkTop = 365;
constexpr int kHelpLinkHeight = 16;
constexpr int kHelpLinkPadding = 15;

// In tab order: index 0 is the settings page, 1 the certificate page and 2 the about page, the
// same mapping that createPages and showPage use.
constexpr std::array kTabTextKeys
    = { text_key::kUShieldTab, text_key::kCertificateTab, text_key::kAboutTab };

bool contains(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

// A record whose size word the token library left at 0 is not shown.
bool recordFilled(const CQuillTokenItem& item)
{
    std::uint32_t size = 0;
    // Reads the record's first four bytes as its size word, without depending on the record's
    // alignment.
    std::memcpy(&size, item.record(), sizeof size);
    return size != 0;
}

// Centres `window` over its owner, or over the work area of its monitor.
void centre(HWND window)
{
    RECT own {};
    GetWindowRect(window, &own);
    RECT area {};
    HWND owner = GetWindow(window, GW_OWNER);
    // The owner is used only while it is visible and not minimised; otherwise the window is
    // centred on its own monitor's work area, or the primary monitor's when it is on none.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &area);
    } else {
        MONITORINFO monitor {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
        area = monitor.rcWork;
    }
    // For example, an area 1000 pixels wide starting at 0 and a window 400 wide give x = 0 + (1000
    // - 400) / 2 = 300.
    const int x = area.left + ((area.right - area.left) - (own.right - own.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (own.bottom - own.top)) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

UINT keyNoticeMessage()
{
    // Registered on the first call only; the same name yields the same number in every process, so
    // the device monitor and the dialog agree on it.
    static const UINT message = RegisterWindowMessageW(kKeyNoticeName);
    return message;
}

// Members are initialised in declaration order, so the pages come before keyList_, and texts_ is
// ready before language_ is built from it.
CQuillToolsDlg::CQuillToolsDlg(const wchar_t* textModule)
    : keyList_(linkedToken(), processCsp())
    , texts_(textModule)
    , language_(texts_)
{
    // Renaming a key on the settings page reapplies every text and rewrites the selected key's
    // entry in the key selector.
    settings_.onLabelChanged = [this] { applyTexts(true); };
}

CQuillToolsDlg::~CQuillToolsDlg()
{
    // The window and its children go first, while everything they may call still exists.
    if (hwnd())
        DestroyWindow(hwnd());
}

BOOL CQuillToolsDlg::onInitDialog()
{
    icon_ = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
    SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));

    // The language selector is built and settled first, so inForce gives the language the pages
    // start with.
    rebuildLanguageSelector();
    const std::uint32_t language = language_.inForce();
    settings_.setLanguage(language);
    certificates_.setLanguage(language, false);
    about_.setLanguage(language);

    // The pages must exist before rebuildKeySelector hands them a key and before applyTexts
    // reaches the settings page's window.
    createPages();
    rebuildKeySelector(Change::Arrival);
    applyTexts(false);
    centre(hwnd());
    createLinks();
    layOutFor(hwnd(), language);
    return TRUE;
}

void CQuillToolsDlg::createPages()
{
    language_.applyDialog(text_key::kMainDialog, hwnd());
    HWND tab = item(IDC_PAGES);
    setTabTexts(true);
    settings_.create(tab);
    certificates_.create(tab);
    about_.create(tab);
    placePages();
    ShowWindow(settings_.hwnd(), SW_SHOW);
    ShowWindow(certificates_.hwnd(), SW_HIDE);
    ShowWindow(about_.hwnd(), SW_HIDE);
}

void CQuillToolsDlg::placePages()
{
    HWND tab = item(IDC_PAGES);
    RECT area {};
    GetClientRect(tab, &area);
    RECT firstTab {};
    TabCtrl_GetItemRect(tab, 0, &firstTab);
    // The page rectangle sits one pixel left of the tab's client area, starts three pixels below
    // the tab strip and reaches two pixels past the bottom. For example, a client area of
    // 0,0,400,300 with tab items 20 high gives a page at (-1, 23) that is 400 wide and 279 high.
    area.left -= 1;
    area.right -= 1;
    area.top += (firstTab.bottom - firstTab.top) + 3;
    area.bottom += 2;
    // All three pages share the same rectangle; only their visibility differs.
    for (HWND page : { settings_.hwnd(), certificates_.hwnd(), about_.hwnd() })
        MoveWindow(page, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

void CQuillToolsDlg::setTabTexts(bool insert)
{
    HWND tab = item(IDC_PAGES);
    for (std::size_t i = 0; i < kTabTextKeys.size(); ++i) {
        std::wstring text = language_.text(kTabTextKeys[i]);
        TCITEMW tabItem {};
        tabItem.mask = TCIF_TEXT;
        // pszText points into `text`, which lives until the end of this iteration.
        tabItem.pszText = text.data();
        if (insert)
            TabCtrl_InsertItem(tab, static_cast<int>(i), &tabItem);
        else
            TabCtrl_SetItem(tab, static_cast<int>(i), &tabItem);
    }
}

std::wstring CQuillToolsDlg::entryText(const CQuillTokenItem& item)
{
    // For example, key text "123" and label "A" give "SN:123   LABEL:A"; the key searches below
    // depend on the key text appearing in this entry.
    return L"SN:" + item.keyText() + L"   LABEL:" + item.labelText();
}

std::wstring CQuillToolsDlg::selectorText(int index) const
{
    HWND selector = item(IDC_KEY_SELECTOR);
    // The length excludes the terminator, so the buffer gets one extra character. An invalid index
    // returns a negative count, which gives an empty string.
    const LRESULT length = SendMessageW(selector, CB_GETLBTEXTLEN, index, 0);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied
        = SendMessageW(selector, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    // Drops the terminator slot and keeps only what was copied, or nothing when the copy fails.
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

void CQuillToolsDlg::rebuildKeySelector(Change change)
{
    WaitCursor waiting;
    HWND selector = item(IDC_KEY_SELECTOR);
    std::wstring remembered;
    // Remembers the shown entry before the selector is cleared, so the same key can be selected
    // again after the list is rebuilt.
    if (const LRESULT current = SendMessageW(selector, CB_GETCURSEL, 0, 0); current != CB_ERR)
        remembered = selectorText(static_cast<int>(current));
    SendMessageW(selector, CB_RESETCONTENT, 0, 0);

    keyList_.rebuild();
    keyCount_ = keyList_.count();
    // With no keys the selector stays empty and the key buttons are disabled. selectedKey_ is left
    // as it is here; onKeyNotice clears it after a removal.
    if (keyCount_ == 0) {
        settings_.enableKeyButtons(false);
        return;
    }

    const std::vector<TokenItemRef> items = keyList_.items();
    for (const TokenItemRef& key : items) {
        if (!recordFilled(*key.get()))
            continue;
        const std::wstring text = entryText(*key.get());
        SendMessageW(selector, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // An entry with exactly the remembered text rebinds selectedKey_ to the item of the
        // rebuilt list.
        if (text == remembered)
            selectedKey_ = key;
    }

    // The selector's own prefix search (case-insensitive, from the second entry round to
    // the first) finds the remembered entry again.
    LRESULT position = CB_ERR;
    if (!remembered.empty())
        position = SendMessageW(
            selector, CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(remembered.c_str()));
    // Falls back to the first entry when nothing was remembered or the remembered entry is gone.
    if (position == CB_ERR)
        position = 0;
    SendMessageW(selector, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    const std::wstring selected = selectorText(static_cast<int>(position));

    // While the previously selected key is still the one shown, the pages are handed it again only
    // after a removal; after an arrival they keep what they have.
    if (selectedKey_ && contains(selected, selectedKey_->keyText())) {
        if (change == Change::Removal)
            handPagesTheKey();
        return;
    }
    // Otherwise the first item whose key text appears in the shown entry becomes the selection.
    for (const TokenItemRef& key : items) {
        if (contains(selected, key->keyText())) {
            selectedKey_ = key;
            break;
        }
    }
    if (selectedKey_)
        handPagesTheKey();
}

void CQuillToolsDlg::handPagesTheKey()
{
    settings_.setKeyList(&keyList_);
    settings_.setKey(selectedKey_);
    certificates_.setKeyList(&keyList_);
    certificates_.setKey(selectedKey_);
}

void CQuillToolsDlg::onKeyNotice(WPARAM wParam, LPARAM lParam)
{
    // Only arrival and removal notices carrying kDeviceChangeNotice are handled; every other
    // notice is ignored.
    if (lParam != kDeviceChangeNotice || (wParam != kKeyArrived && wParam != kKeyRemoved))
        return;
    const Change change = wParam == kKeyArrived ? Change::Arrival : Change::Removal;
    rebuildKeySelector(change);
    // Once the last key has left, both pages are detached from the list and given an empty key,
    // and the certificate page's selected row is cleared.
    if (change == Change::Removal && keyCount_ == 0) {
        selectedKey_.reset();
        settings_.setKeyList(nullptr);
        settings_.setKey({});
        certificates_.setKeyList(nullptr);
        certificates_.setKey({});
        certificates_.clearSelectedRow();
    }
    // The pages' language is reapplied after every handled notice, whether or not the key changed.
    settings_.setLanguage(language_.inForce());
    certificates_.setLanguage(language_.inForce(), true);
}

void CQuillToolsDlg::selectKey()
{
    const LRESULT current = SendMessageW(item(IDC_KEY_SELECTOR), CB_GETCURSEL, 0, 0);
    const std::wstring selected
        = current == CB_ERR ? std::wstring() : selectorText(static_cast<int>(current));
    // When nothing matches, selectedKey_ keeps its previous value; the pages are handed a key only
    // while one is set.
    for (const TokenItemRef& key : keyList_.items()) {
        if (contains(selected, key->keyText())) {
            selectedKey_ = key;
            break;
        }
    }
    if (!selectedKey_)
        return;
    handPagesTheKey();
    settings_.setLanguage(language_.inForce());
    certificates_.setLanguage(language_.inForce(), true);
}

void CQuillToolsDlg::changeLanguage()
{
    const LRESULT position = SendMessageW(item(IDC_LANGUAGE_SELECTOR), CB_GETCURSEL, 0, 0);
    // Nothing changes when no entry is selected or language_ refuses the change.
    if (position == CB_ERR || !language_.change(static_cast<std::size_t>(position)))
        return;
    applyTexts(false);
    // applyTexts rebuilds the language selector, so the chosen entry is selected again afterwards.
    SendMessageW(item(IDC_LANGUAGE_SELECTOR), CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    // The help link is recreated because its width depends on the new text.
    refreshLinks();
    layOutFor(hwnd(), language_.inForce());
}

void CQuillToolsDlg::applyTexts(bool refreshKey)
{
    language_.applyDialog(text_key::kMainDialog, hwnd());
    language_.applyDialog(text_key::kSettingsDialog, settings_.hwnd());
    setTabTexts(false);
    const std::uint32_t language = language_.inForce();
    settings_.setLanguage(language);
    certificates_.setLanguage(language, true);
    about_.setLanguage(language);

    // Only the label-change callback asks for this: it refreshes the key's device information and
    // replaces its entry at the current position with the new text, then selects that position
    // again.
    if (refreshKey && selectedKey_) {
        keyList_.refreshDeviceInfo(selectedKey_.get());
        HWND selector = item(IDC_KEY_SELECTOR);
        const LRESULT position = SendMessageW(selector, CB_GETCURSEL, 0, 0);
        const std::wstring text = entryText(*selectedKey_.get());
        SendMessageW(selector, CB_DELETESTRING, static_cast<WPARAM>(position), 0);
        SendMessageW(selector, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(selector, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    }

    rebuildLanguageSelector();
    SetFocus(item(IDC_KEY_SELECTOR));
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void CQuillToolsDlg::rebuildLanguageSelector()
{
    // Settled before the table is read, so the entries and the selected index agree with the
    // language in force.
    language_.settle();
    HWND selector = item(IDC_LANGUAGE_SELECTOR);
    SendMessageW(selector, CB_RESETCONTENT, 0, 0);
    for (const LanguageEntry& entry : language_.table().entries())
        SendMessageW(selector, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
    SendMessageW(selector, CB_SETCURSEL, language_.table().selected(), 0);
}

RECT CQuillToolsDlg::helpLinkRect(const std::wstring& text) const
{
    SIZE size {};
    window_dc client(hwnd());
    // Measured with the dialog's own device context. For example, a text extent of 60 gives a link
    // at 210,365 to 285,381.
    GetTextExtentPoint32W(client.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return { kHelpLinkLeft, kHelpLinkTop, kHelpLinkLeft + size.cx + kHelpLinkPadding,
        kHelpLinkTop + kHelpLinkHeight };
}

void CQuillToolsDlg::createLinks()
{
    // The text is set before the window exists, so the first paint already draws it.
    webLink_.setText(language_.text(text_key::kUrlName));
    webLink_.create(kWebLinkRect.left, kWebLinkRect.top, kWebLinkRect.right, kWebLinkRect.bottom,
        language_.text(text_key::kUrl).c_str(), hwnd());
    const std::wstring help = language_.text(text_key::kHelp);
    const RECT place = helpLinkRect(help);
    helpLink_.setText(help);
    helpLink_.create(
        place.left, place.top, place.right, place.bottom, language_.manualPath().c_str(), hwnd());
}

void CQuillToolsDlg::refreshLinks()
{
    // The web link keeps the address read at start; only its text follows the language.
    webLink_.setText(language_.text(text_key::kUrlName));
    const std::wstring help = language_.text(text_key::kHelp);
    const RECT place = helpLinkRect(help);
    helpLink_.setText(help);
    // Recreated rather than resized, so the new width and the manual path for the new language
    // both take effect.
    helpLink_.recreate(
        place.left, place.top, place.right, place.bottom, language_.manualPath().c_str(), hwnd());
    SetFocus(item(IDC_KEY_LABEL));
}

void CQuillToolsDlg::showPage()
{
    HWND tab = item(IDC_PAGES);
    // While busyFlag is set the tab is forced back to the first page, and the pages' visibility is
    // left as it was.
    if (busyFlag()) {
        TabCtrl_SetCurSel(tab, 0);
        return;
    }
    const int selected = TabCtrl_GetCurSel(tab);
    // Index 0 shows the settings page and 1 the certificate page; any other index, including -1
    // when there is no selection, shows the about page.
    HWND shown = selected == 0 ? settings_.hwnd()
        : selected == 1        ? certificates_.hwnd()
                               : about_.hwnd();
    for (HWND page : { settings_.hwnd(), certificates_.hwnd(), about_.hwnd() })
        ShowWindow(page, page == shown ? SW_SHOW : SW_HIDE);
}

bool CQuillToolsDlg::paintMinimised()
{
    if (!IsIconic(hwnd()))
        return false;
    paint_scope painting(hwnd());
    SendMessageW(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(painting.get()), 0);
    RECT client {};
    GetClientRect(hwnd(), &client);
    // Centres the icon in the client area; for example, a client area 36 wide and a 32-pixel icon
    // give x = (36 - 32 + 1) / 2 = 2.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(painting.get(), x, y, icon_);
    return true;
}

bool CQuillToolsDlg::onCommand(WORD id, WORD code, HWND)
{
    switch (id) {
    case IDC_KEY_SELECTOR:
        if (code == CBN_SELCHANGE)
            selectKey();
        return true;
    case IDC_LANGUAGE_SELECTOR:
        if (code == CBN_SELCHANGE)
            changeLanguage();
        return true;
    // Escape and the cancel command end the dialog with IDCANCEL.
    case IDCANCEL:
        endDialog(IDCANCEL);
        return true;
    case IDOK: // Enter never ends the dialog
        return true;
    default:
        return false;
    }
}

bool CQuillToolsDlg::onNotify(NMHDR* header, LRESULT& result)
{
    if (header->idFrom != IDC_PAGES)
        return false;
    // A result of 0 lets every switch go ahead; showPage undoes it afterwards when the dialog is
    // busy.
    if (header->code == TCN_SELCHANGING) {
        result = 0;
        return true;
    }
    if (header->code == TCN_SELCHANGE) {
        showPage();
        result = 0;
        return true;
    }
    return false;
}

bool CQuillToolsDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    if (message == keyNoticeMessage()) {
        onKeyNotice(wParam, lParam);
        // The notice's answer of 1 goes back to the sender through DWLP_MSGRESULT, since a dialog
        // procedure's return value only says whether the message was handled.
        SetWindowLongPtrW(hwnd(), DWLP_MSGRESULT, 1);
        result = TRUE;
        return true;
    }
    switch (message) {
    case WM_PAINT:
        // When the dialog is not minimised, painting is left to the default handling.
        if (!paintMinimised())
            return false;
        result = TRUE;
        return true;
    case WM_QUERYDRAGICON:
        // The icon shown while the minimised window is dragged.
        result = reinterpret_cast<INT_PTR>(icon_);
        return true;
    case WM_CLOSE:
        // Closing the window behaves like Cancel.
        endDialog(IDCANCEL);
        result = TRUE;
        return true;
    default:
        return false;
    }
}

} // namespace z7::tool
