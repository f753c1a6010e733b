/*
 * Runs a modal PIN pad dialog from an in-memory template and repeats it until the caller's
 * verification accepts, refuses for good, or the user leaves. Run loops over ShowModal, which
 * points the thread-local t_activePad at the pad and hooks the thread's dialog messages.
 * DialogProc keeps the object pointer in DWLP_USER and passes messages on to OnMessage and
 * OnCommand. OnInitDialog builds the entry panel and ShowKeys lays out a freshly shuffled key
 * grid. Key presses go to the field in m_target as WM_PADKEY, and OnOk copies the field's held PIN
 * into the caller's block and ends the dialog with 0.
 */
#include "pad_indicator.h"

#include "byte_list.h"
#include "code_module.h"
#include "control_language.h"
#include "display_info.h"
#include "pad_layouts.h"
#include "pin_strength.h"
#include "secure_buffer.h"
#include "system_random.h"
#include "text_keys.h"
#include "ui_language.h"
#include "window_layout.h"

#include <versionhelpers.h>

#include <algorithm>

namespace z7::web {
namespace {

using unique_hhook = unique_resource<detail::NullTraits<HHOOK, ::UnhookWindowsHookEx>>;

constexpr DWORD kPadStyle
    = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_SETFOREGROUND;
constexpr int kPanelWidth = 578;
constexpr WORD kFontPoints = 8;

// The dialog template: a pop-up with caption, system menu and modal frame, no controls
// of its own, font "MS Shell Dlg" 8 pt. It is sized and placed when it starts.
#pragma pack(push, 2)
struct PadTemplate {
    DLGTEMPLATE head;
    WORD menu;
    WORD windowClass;
    WCHAR title;
    WORD points;
    // "MS Shell Dlg" is 12 characters plus its terminator, hence 13.
    WCHAR font[13];
};
#pragma pack(pop)

const DLGTEMPLATE* padTemplate()
{
    // The template must start on a 4-byte boundary; it has no controls and zero size because
    // OnInitDialog sizes the window itself.
    alignas(4) static const PadTemplate kTemplate { { kPadStyle, 0, 0, 0, 0, 0, 0 }, 0, 0, 0,
        kFontPoints, L"MS Shell Dlg" };
    return &kTemplate.head;
}

// The pad that runs a modal loop on this thread (its message filter's target).
thread_local CPadIndicatorEX* t_activePad = nullptr;

bool systemRandom(void* out, std::size_t size) { return systemRandomBytes(out, size); }

// Gives a null handle when the file is missing or cannot be read as a bitmap.
unique_gdi<HBITMAP> loadInstalledBitmap(const std::wstring& folder, const wchar_t* file)
{
    const std::wstring path = folder + file;
    return unique_gdi<HBITMAP>(static_cast<HBITMAP>(
        LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
}

SIZE bitmapSize(HBITMAP bitmap)
{
    BITMAP info {};
    // A null or unreadable bitmap reports 0 by 0, which BuildPanel replaces with 20 by 16.
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
        return { 0, 0 };
    return { info.bmWidth, info.bmHeight };
}

const wchar_t* strengthKey(PinStrength strength)
{
    switch (strength) {
    case PinStrength::Strong:
        return text_key::kPadStrong;
    case PinStrength::Medium:
        return text_key::kPadMedium;
    case PinStrength::Weak:
        return text_key::kPadWeak;
    default:
        return nullptr;
    }
}

// A null key, from any lookup without an entry, shows as empty text.
std::wstring textOf(const wchar_t* key) { return key ? controlText(key) : std::wstring(); }

} // namespace

CPadIndicatorEX::CPadIndicatorEX(HWND parent)
    : m_hParent(parent)
{
}

CPadIndicatorEX::~CPadIndicatorEX()
{
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

std::int32_t CPadIndicatorEX::Run(
    HWND stored, PadVerifyFn verify, std::uint32_t layout, PadParam* block, HWND infoOwner)
{
    // Without a block there is nothing to fill, so -1 is returned before any member is set.
    if (!block)
        return -1;
    m_hStored = stored;
    m_verify = verify;
    m_block = block;
    m_hInfoOwner = infoOwner;
    applyDefaultKeySize(*block, layout);
    m_table = padLayoutTable(layout);
    m_limits = pinLimits(block->minPinLength, block->maxPinLength);

    TokenResult result = token::kOk;
    for (;;) {
        // Cleared before each pass so that OnInitDialog's ToggleKeyboard shows the keys again,
        // with a new arrangement on every retry.
        m_keyboardShown = false;
        const INT_PTR shown = ShowModal();
        // A non-zero end code ends the run: -1 when the dialog could not be created, the pad's
        // cancel code turned into the caller's, or any other code passed through.
        if (shown != 0) {
            result = shown == -1 ? static_cast<TokenResult>(-1)
                                 : padRunResult(static_cast<TokenResult>(shown));
            break;
        }
        // Only the check-PIN type with a callback is verified; every other run returns 0 with what
        // the pad left in the block.
        if (block->useType != PadUseCheckPin || !verify)
            break;
        result = verify(block->verifyArg1, block->verifyArg2, block->pin, block->pinLength);
        const AfterVerify after = afterVerify(result);
        if (after == AfterVerify::Finish)
            break;
        // The wrong PIN is wiped before the message is shown, so it is not kept while the user
        // reads it or types again.
        WipePins();
        const std::wstring caption = textOf(padUseTypeCaptionKey(block->useType));
        // For a blocked result this passes 0 tries; the owner is the caller's window, because the
        // pad is closed by now.
        CDlgDisplayInfo::Show(triesLeftOf(result), caption.c_str(), nullptr, infoOwner);
        if (after == AfterVerify::Blocked)
            break;
    }
    // Tested before the final wipe, so the flag reflects the PIN the block holds when the loop
    // ends.
    if (isDefaultPin(block->pin, block->pinLength))
        block->defaultPinEntered = 1;
    // Any non-zero result, -1 and cancel included, leaves both PIN fields zeroed.
    if (result != token::kOk)
        WipePins();
    return static_cast<std::int32_t>(result);
}

void CPadIndicatorEX::WipePins()
{
    secureWipe(m_block->pin, sizeof m_block->pin);
    secureWipe(m_block->secondPin, sizeof m_block->secondPin);
    m_block->pinLength = 0;
}

INT_PTR CPadIndicatorEX::ShowModal()
{
    // Input-language changes and a physical Enter are handled before the dialog
    // manager sees them.
    CPadIndicatorEX* outer = std::exchange(t_activePad, this);
    // The previous active pad is kept so that a pad run from inside another hands the filter back
    // to the outer one when it returns.
    unique_hhook filter(
        SetWindowsHookExW(WH_MSGFILTER, MessageFilter, nullptr, GetCurrentThreadId()));
    const INT_PTR result = DialogBoxIndirectParamW(
        codeModule(), padTemplate(), m_hParent, DialogProc, reinterpret_cast<LPARAM>(this));
    // The hook is removed before the outer pad becomes the filter's target again.
    filter.reset();
    t_activePad = outer;
    return result;
}

LRESULT CALLBACK CPadIndicatorEX::MessageFilter(int code, WPARAM wParam, LPARAM lParam)
{
    CPadIndicatorEX* pad = t_activePad;
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    // Only dialog-loop messages for the pad or one of its children are filtered; everything else
    // passes down the hook chain.
    if (code == MSGF_DIALOGBOX && pad && pad->m_hWnd && msg
        && (msg->hwnd == pad->m_hWnd || IsChild(pad->m_hWnd, msg->hwnd))) {
        if (msg->message == WM_INPUTLANGCHANGEREQUEST)
            return TRUE;
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
            // A physical Enter goes to OnOk and is swallowed, so the dialog manager's own OK
            // command never fires; OnOk does nothing outside the check-PIN type.
            pad->OnOk();
            return TRUE;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

INT_PTR CALLBACK CPadIndicatorEX::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object pointer arrives with WM_INITDIALOG and is kept in DWLP_USER; messages sent before
    // it find 0 there and get default handling.
    if (message == WM_INITDIALOG) {
        auto* pad = reinterpret_cast<CPadIndicatorEX*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        pad->m_hWnd = hwnd;
        pad->OnInitDialog();
        return FALSE; // the focus is set
    }
    auto* pad = reinterpret_cast<CPadIndicatorEX*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!pad)
        return FALSE;
    const bool handled = pad->OnMessage(message, wParam, lParam);
    // After WM_NCDESTROY the window slot and m_hWnd are cleared, so later messages find no pad and
    // GetSafeHwnd returns null.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        pad->m_hWnd = nullptr;
    }
    return handled ? TRUE : FALSE;
}

bool CPadIndicatorEX::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return true;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlID == pad_control::kToggle) {
            DrawToggle(*item);
            // A dialog procedure reports a message's result through DWLP_MSGRESULT; the return
            // value only says the message was handled.
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
            return true;
        }
        return false;
    }
    case WM_PADTARGET: {
        // Only a field of the pad itself receives the pad's keys.
        const auto target = reinterpret_cast<HWND>(lParam);
        if (target && IsChild(m_hWnd, target))
            m_target = target;
        // Reported as handled even when the target is refused, which leaves the previous target in
        // place.
        return true;
    }
    case WM_PADCLOSE:
        // Ends with 0, the code of an accepted entry, so Run goes on as after OK and verifies for
        // the check-PIN type.
        EndDialog(m_hWnd, 0);
        return true;
    case WM_INPUTLANGCHANGEREQUEST:
        // Handled with result 0, so the default processing that would switch the input language
        // does not run for the pad.
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
        return true;
    case WM_DESTROY:
        // Returns false so default destruction goes on; the key buttons, field and remembered
        // handles go with the window, and the next pass builds them anew.
        DestroyKeys();
        m_edit.reset();
        m_toggle = nullptr;
        m_target = nullptr;
        return false;
    default:
        return false;
    }
}

HWND CPadIndicatorEX::AddChild(const wchar_t* windowClass, const std::wstring& text, DWORD style,
    int x, int y, int width, int height, int id)
{
    // The control identifier travels in the menu argument, as child windows require, and the
    // dialog font is set without a redraw.
    HWND child = CreateWindowExW(0, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y,
        width, height, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), codeModule(),
        nullptr);
    if (child)
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return child;
}

void CPadIndicatorEX::OnInitDialog()
{
    // The font comes from the template's DS_SETFONT entry and is given to every child AddChild
    // creates and to the field.
    m_font = reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    m_target = nullptr;
    m_upper = false;
    m_keyboardTop = kPadMarginTop;
    m_panelWidth = kPadMargin;
    // The entry panel is built only for the check-PIN type when the low byte of flags is non-zero;
    // otherwise the window starts at margin size and holds the keys alone.
    if ((m_block->flags & 0xFF) && m_block->useType == PadUseCheckPin)
        BuildPanel(m_panelWidth);

    ResizeClient(m_panelWidth, m_keyboardTop);
    RECT rect {};
    GetWindowRect(m_hWnd, &rect);
    // A zero coordinate keeps the default for that axis; only when both are zero is the window
    // centred at the end.
    if (m_block->windowX || m_block->windowY) {
        const int x = m_block->windowX ? m_block->windowX : rect.left;
        const int y = m_block->windowY ? m_block->windowY : rect.top;
        SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Taken after sizing to the panel and before any key exists, so it is the compact size
    // ToggleKeyboard returns to.
    GetWindowRect(m_hWnd, &m_compact);
    SetWindowTextW(m_hWnd,
        textOf(m_block->useType == PadUseCheckPin ? text_key::kPadCheckPin : text_key::kPadCaption)
            .c_str());
    ToggleKeyboard();
    layOutFor(m_hWnd, uiLanguageId());
    if (!m_block->windowX && !m_block->windowY)
        CentreWindow();
    // The dialog manager shows (and activates) the window once it is complete.
    FocusField();
}

void CPadIndicatorEX::BuildPanel(int& width)
{
    using namespace pad_control;
    const bool vista = IsWindowsVistaOrGreater();
    const int y0 = kPadMarginTop;
    // The field and the strength caption are 25 pixels high from Vista on and 20 before.
    const int h = vista ? 25 : 20;
    AddChild(L"STATIC", textOf(text_key::kPadPin), SS_LEFT, 10, y0, 120, 30, kPinLabel);

    m_edit = std::make_unique<CSecureEditEx>();
    const RECT field { 130, y0, 330, y0 + h };
    if (m_edit->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, field,
            m_hWnd, kField)) {
        // The field cuts input at the maximum and is also told the range it accepts.
        m_edit->SetLimitText(m_limits.maximum);
        m_edit->SetMaxMin(m_limits.maximum, m_limits.minimum);
        SendMessageW(m_edit->GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        m_target = m_edit->GetSafeHwnd();
    }

    const std::wstring folder = installPath();
    m_toggleUp = loadInstalledBitmap(folder, kToggleUpBitmap);
    m_toggleSelected = loadInstalledBitmap(folder, kToggleSelectedBitmap);
    const SIZE picture = bitmapSize(m_toggleUp.get());
    m_toggle = AddChild(L"BUTTON", L"", BS_OWNERDRAW, 334, y0 + 2, picture.cx ? picture.cx : 20,
        picture.cy ? picture.cy : 16, kToggle);

    AddChild(L"BUTTON", textOf(text_key::kOk), WS_TABSTOP | BS_PUSHBUTTON, 358, y0, 100, 20, kOk);
    AddChild(L"BUTTON", textOf(text_key::kCancel), WS_TABSTOP | BS_PUSHBUTTON, 468, y0, 100, 20,
        kCancel);

    // Example: the second row sits at 10 + 30 + 5 = 45 from Vista on, so the keys start at 95;
    // before Vista the figures are 40 and 90.
    const int y1 = y0 + 30 + (vista ? 5 : 0);
    AddChild(L"STATIC", textOf(text_key::kPadStrength), SS_LEFT, 10, y1, 120, h, kStrengthCaption);
    AddChild(L"STATIC", L"", SS_LEFT, 130, y1, 120, 30, kStrengthValue);
    width = kPanelWidth;
    m_keyboardTop = y1 + 50;
}

void CPadIndicatorEX::ResizeClient(int width, int height)
{
    RECT rect { 0, 0, width, height };
    // Turns the wanted client size into a window size for the current style, caption and frame
    // included.
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)), FALSE,
        static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)));
    SetWindowPos(m_hWnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPadIndicatorEX::CentreWindow()
{
    RECT window {}, around {};
    GetWindowRect(m_hWnd, &window);
    HMONITOR monitor = MonitorFromWindow(m_hParent ? m_hParent : m_hWnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info { sizeof info, {}, {}, 0 };
    // The rectangle of a visible, non-minimised parent is used, else the nearest monitor's work
    // area; with neither, the window stays where it is.
    if (m_hParent && IsWindowVisible(m_hParent) && !IsIconic(m_hParent))
        GetWindowRect(m_hParent, &around);
    else if (GetMonitorInfoW(monitor, &info))
        around = info.rcWork;
    else
        return;
    const int width = window.right - window.left, height = window.bottom - window.top;
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    if (GetMonitorInfoW(monitor, &info)) {
        // Clamping keeps the window on the work area, and the max guard sends a window wider than
        // the area to its left edge; e.g. an area from 0 to 1920 and a width of 600 allow x from 0
        // to 1320.
        x = std::clamp<int>(
            x, info.rcWork.left, std::max<int>(info.rcWork.left, info.rcWork.right - width));
        y = std::clamp<int>(
            y, info.rcWork.top, std::max<int>(info.rcWork.top, info.rcWork.bottom - height));
    }
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPadIndicatorEX::FocusField()
{
    if (m_edit && m_edit->GetSafeHwnd())
        SetFocus(m_edit->GetSafeHwnd());
}

void CPadIndicatorEX::ToggleKeyboard()
{
    // Hiding only shrinks the window to the compact size; the key buttons stay, and the next
    // showing rebuilds them with a new arrangement.
    if (m_keyboardShown) {
        SetWindowPos(m_hWnd, nullptr, 0, 0, m_compact.right - m_compact.left,
            m_compact.bottom - m_compact.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_keyboardShown = false;
    } else {
        ShowKeys();
    }
    FocusField();
}

void CPadIndicatorEX::ShowKeys()
{
    DestroyKeys();
    m_count = m_shuffle.load(m_table);
    m_upper = false;
    // Without a fresh arrangement no key is shown: a predictable keyboard would give the
    // PIN away. The field still takes the physical keyboard.
    if (!m_shuffle.shuffle(systemRandom))
        return;
    const int width = m_block->keyWidth, height = m_block->keyHeight;
    int right = m_panelWidth, bottom = m_keyboardTop;
    m_keys.assign(m_count, nullptr);
    for (std::size_t i = 0; i < m_count; ++i) {
        const PadKey& face = FaceOf(i);
        // Position i keeps the grid place of table entry i but shows the face the shuffle put
        // there, with that face's span; its control id is kKeyFirst + i.
        PadKey placed = m_table[i];
        placed.span = face.span;
        const PadKeyRect r = padKeyRect(placed, width, height, m_keyboardTop);
        m_keys[i] = AddChild(L"BUTTON", LabelOf(face), BS_PUSHBUTTON, r.left, r.top, r.width,
            r.height, pad_control::kKeyFirst + static_cast<int>(i));
        // The client grows to cover the furthest key plus a margin, never below the panel's width
        // and the keyboard's top.
        right = std::max(right, r.left + r.width + kPadMargin);
        bottom = std::max(bottom, r.top + r.height + kPadMargin);
    }
    ResizeClient(right, bottom);
    // Left false when the shuffle fails, so the next toggle tries again with a new arrangement.
    m_keyboardShown = true;
}

void CPadIndicatorEX::DestroyKeys()
{
    for (HWND key : m_keys)
        if (key && IsWindow(key))
            DestroyWindow(key);
    m_keys.clear();
}

const PadKey& CPadIndicatorEX::FaceOf(std::size_t position) const
{
    // The shuffle maps a screen position to the table index of the key shown there.
    return m_table[m_shuffle.faceOf(position)];
}

std::wstring CPadIndicatorEX::LabelOf(const PadKey& face) const
{
    if (const char* shifted = padShiftedText(face))
        return m_upper ? std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(*shifted)))
                       : padCodeText(face.code);
    if (padLabelKind(face) == PadLabelNone)
        return padCodeText(face.code);
    // In upper mode the caps switch names the way back to lower case.
    if (m_upper && padLabelKind(face) == PadLabelByCode && face.code == pad_key::CapsSwitch)
        return controlText(text_key::kPadLowercase);
    const std::wstring key = padLabelTextKey(face);
    return key.empty() ? std::wstring() : controlText(key.c_str());
}

void CPadIndicatorEX::ToggleUpperCase()
{
    m_upper = !m_upper;
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const PadKey& face = FaceOf(i);
        if (padShiftedText(face) || face.code == pad_key::CapsSwitch)
            SetWindowTextW(m_keys[i], LabelOf(face).c_str());
    }
}

void CPadIndicatorEX::OnCommand(int id, int notification, HWND from)
{
    using namespace pad_control;
    // Identifiers from kKeyFirst up to the number of key buttons are soft keys; any other
    // identifier falls to the switch.
    if (id >= kKeyFirst && static_cast<std::size_t>(id - kKeyFirst) < m_keys.size()) {
        OnKey(static_cast<std::size_t>(id - kKeyFirst), from);
        return;
    }
    switch (id) {
    case kOk:
        OnOk();
        break;
    case IDCANCEL: // Escape and the close box
    case kCancel:
        // Cancel ends the run only for the check-PIN type, with the pad's cancel code that Run
        // turns into the caller's.
        if (m_block->useType == PadUseCheckPin)
            EndDialog(m_hWnd, static_cast<INT_PTR>(token::kPadCancelled));
        break;
    case kToggle:
        ToggleKeyboard();
        break;
    case kField:
        if (notification == EN_CHANGE)
            RefreshStrength();
        break;
    default: // the dialog's own OK command does nothing
        break;
    }
}

void CPadIndicatorEX::OnKey(std::size_t position, HWND from)
{
    // A key press counts only when it comes from that key's own button.
    if (!from || from != m_keys[position])
        return;
    const PadKey& face = FaceOf(position);
    std::uint8_t code = face.code;
    const char* shifted = padShiftedText(face);
    // With upper case on, a letter sends its upper-case character as the code.
    if (m_upper && shifted && *shifted)
        code = static_cast<std::uint8_t>(*shifted);

    // Enter and Cancel keys act only when the block sets kPadFlagCloseKeys; either way they return
    // before anything is sent to the field.
    const bool enterAndCancel = (m_block->flags & kPadFlagCloseKeys) != 0;
    switch (code) {
    case pad_key::Enter:
        if (enterAndCancel) {
            if (m_block->useType != PadUseNone)
                OnOk();
            else
                EndDialog(m_hWnd, 0);
        }
        return;
    case pad_key::Cancel:
        if (enterAndCancel)
            EndDialog(m_hWnd, static_cast<INT_PTR>(token::kPadCancelled));
        return;
    case pad_key::CapsSwitch:
        ToggleUpperCase();
        break;
    default:
        break;
    }
    // Codes from 16 up to, but not including, Enter count as characters; the caps switch is acted
    // on above and is also sent on to the field.
    const bool character = code >= 16 && code < pad_key::Enter;
    if ((character || code == pad_key::CapsSwitch || code == pad_key::Back
            || code == pad_key::Clear)
        && m_block->useType != PadUseNone) {
        // The code goes in wParam to the current target; with no target the strength is still
        // refreshed.
        if (m_target)
            SendMessageW(m_target, WM_PADKEY, code, 0);
        RefreshStrength();
    }
}

void CPadIndicatorEX::OnOk()
{
    // Only a check-PIN run with a callback accepts; for other types Enter and OK do nothing here.
    if (!m_verify || m_block->useType != PadUseCheckPin)
        return;
    // The block is wiped before copying, so no bytes of an earlier, longer PIN remain past the new
    // one.
    WipePins();
    const int held = m_edit ? m_edit->GetHeldCount() : 0;
    const int copied = m_edit ? m_edit->CopyHeld(m_block->pin, sizeof m_block->pin) : 0;
    m_block->pinLength = static_cast<std::uint8_t>(std::clamp(copied, 0, int { kPadPinCapacity }));
    // Accepted only when the held count fits the limits and all of it was copied; e.g. with limits
    // 6-30, 4 held characters are refused.
    if (held >= m_limits.minimum && held <= m_limits.maximum && held == copied) {
        EndDialog(m_hWnd, 0);
        return;
    }
    // The pad stays open; the refused PIN does not stay in the block meanwhile.
    WipePins();
    const std::wstring message
        = substituteText(textOf(padMessageKey(PadMessageInvalidPin)), pinRangeText(m_limits));
    const std::wstring caption = textOf(text_key::kPadCheckPin);
    CDlgDisplayInfo::Show(0, caption.c_str(), message.c_str(), m_hWnd);
    if (m_edit && m_edit->GetSafeHwnd()) {
        const int end = GetWindowTextLengthW(m_edit->GetSafeHwnd());
        // The caret goes to the end of the kept text, ready for more input.
        SendMessageW(m_edit->GetSafeHwnd(), EM_SETSEL, end, end);
    }
    FocusField();
}

void CPadIndicatorEX::RefreshStrength()
{
    if (!m_edit || !m_edit->GetSafeHwnd() || m_block->useType != PadUseCheckPin)
        return;
    CBYTEList list;
    m_edit->CopyHeld(list);
    PinStrengthScan scan;
    for (CBYTEList::POSITION at = list.GetHeadPosition(); at;)
        scan.add(list.GetNext(at));
    SetDlgItemTextW(
        m_hWnd, pad_control::kStrengthValue, textOf(strengthKey(scan.result())).c_str());
}

void CPadIndicatorEX::DrawToggle(const DRAWITEMSTRUCT& item)
{
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    // The selected picture is drawn only while pressed and when it was loaded; with no picture at
    // all, a raised or sunken edge stands in.
    HBITMAP picture = pressed && m_toggleSelected ? m_toggleSelected.get() : m_toggleUp.get();
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (picture)
        DrawStateW(item.hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(picture), 0,
            item.rcItem.left, item.rcItem.top, 0, 0, DST_BITMAP);
    else
        DrawEdge(item.hDC, const_cast<RECT*>(&item.rcItem), pressed ? EDGE_SUNKEN : EDGE_RAISED,
            BF_RECT);
}

} // namespace z7::web
