/*
 * Subclasses a standard EDIT control so that the typed PIN is held in a scrubbing buffer, m_held,
 * while the window shows one "?" per character. Characters reach m_held through WM_SECUREKEY from
 * the keyboard hook or WM_PADKEY from the soft keyboard. Plain WM_CHAR typing changes only the
 * shown text. Gaining focus targets the hook at this window, installs it and starts a timer that
 * renews it; losing focus or destruction removes it. Each change is applied at the edit's current
 * selection to both the shown text and m_held, which keeps them in step.
 */
#include "secure_edit.h"

#include "byte_list.h"
#include "code_module.h"
#include "process_heap.h"
#include "secure_key_hook.h"

namespace z7::web {
namespace {

constexpr UINT_PTR kHookTimer = 1;
constexpr UINT kHookRenewMs = 500;

bool shiftDown()
{
    // A negative GetKeyState value means the key is down; either shift key counts.
    return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_LSHIFT) < 0 || GetKeyState(VK_RSHIFT) < 0;
}

// Printable ASCII runs from space to tilde; other typed characters are dropped.
bool printable(WPARAM c) { return c >= 0x20 && c <= 0x7E; }

} // namespace

CSecureEditEx::CSecureEditEx()
    : CSecureEditEx(LGN::GetSecureBufferMgr())
{
}

CSecureEditEx::CSecureEditEx(LGN::CLgnBufferMgr& mgr)
    : m_held(mgr)
{
}

CSecureEditEx::~CSecureEditEx()
{
    // The window goes first, and its WM_DESTROY also clears m_held. The clear here covers an
    // object whose window was never created.
    DestroyWindow();
    m_held.clear();
}

BOOL CSecureEditEx::Create(DWORD style, const RECT& rect, HWND parent, UINT id)
{
    // One window per object: a second Create fails.
    if (m_hWnd)
        return FALSE;
    HWND hwnd = CreateWindowExW(0, L"EDIT", L"", style, rect.left, rect.top,
        rect.right - rect.left, rect.bottom - rect.top, parent,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), codeModule(), nullptr);
    if (!hwnd)
        return FALSE;
    m_hWnd = hwnd;
    // The user data holds this for WindowProc, and is set before the subclass so the first
    // subclassed message finds it.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The old procedure kept here receives every message that Default passes on.
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
    return TRUE;
}

void CSecureEditEx::DestroyWindow()
{
    if (m_hWnd && IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

void CSecureEditEx::SetLimitText(UINT nMax)
{
    if (m_hWnd)
        SendMessageW(m_hWnd, EM_LIMITTEXT, nMax, 0);
}

void CSecureEditEx::SetMaxMin(int nMax, int nMin)
{
    m_nMax = nMax;
    m_nMin = nMin;
}

int CSecureEditEx::GetHeldCount() const { return static_cast<int>(m_held.size()); }

int CSecureEditEx::CopyHeld(std::uint8_t* bytes, std::size_t capacity) const
{
    return static_cast<int>(m_held.copyTo(bytes, capacity));
}

int CSecureEditEx::CopyHeld(CBYTEList& list) const { return static_cast<int>(m_held.copyTo(list)); }

void CSecureEditEx::ClearHeld()
{
    m_held.clear();
    // Default sends WM_SETTEXT straight to the original procedure, bypassing Handle.
    if (m_hWnd)
        Default(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
}

bool CSecureEditEx::IsIntact() const
{
    // InsertChar refuses characters unless the window still runs WindowProc and belongs to this
    // thread.
    return m_hWnd
        && GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&WindowProc)
        && GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId();
}

LRESULT CALLBACK CSecureEditEx::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CSecureEditEx*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages for a window that does not point back at this object go to DefWindowProcW.
    if (!self || self->m_hWnd != hwnd)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT CSecureEditEx::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
}

LRESULT CSecureEditEx::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PADKEY:
        if (wParam == kPadKeyBack)
            DeleteChar(-1);
        else if (wParam == kPadKeyClear)
            ClearHeld();
        else if (printable(wParam))
            InsertChar(static_cast<char>(wParam));
        // Focus is put back on the edit after each pad key.
        SetFocus(m_hWnd);
        return 0;

    case WM_SECUREKEY:
        // Only the hook's own delivery carries a character; the text pointer of anyone
        // else's message is never read.
        if (wParam == 0) {
            // InSendMessage is nonzero for a message sent from another thread, which is refused
            // before lParam is examined.
            if (!InSendMessage() && SecureKeyHook::Instance().IsDelivering(lParam))
                InsertChar(reinterpret_cast<const char*>(lParam)[0]);
        } else if (wParam == VK_BACK) {
            DeleteChar(-1);
        } else if (wParam == VK_DELETE) {
            DeleteChar(0);
        }
        // Every WM_SECUREKEY returns 1, whether or not it changed anything.
        return 1;

    case WM_SETFOCUS: {
        const LRESULT result = Default(message, wParam, lParam);
        OnSetFocus();
        CollapseSelection();
        return result;
    }

    case WM_KILLFOCUS: {
        const LRESULT result = Default(message, wParam, lParam);
        OnKillFocus();
        return result;
    }

    case WM_TIMER:
        if (wParam == kHookTimer)
            SecureKeyHook::Instance().Renew();
        return Default(message, wParam, lParam);

    case WM_KEYDOWN: {
        // Shift+Home or Shift+End would select a range; under the selection lock the whole PIN is
        // cleared and the caret set to 0 instead.
        if (m_bSelectionLock && (wParam == VK_HOME || wParam == VK_END) && shiftDown()) {
            ClearHeld();
            Default(EM_SETSEL, 0, 0);
        }
        const LRESULT result = Default(message, wParam, lParam);
        CollapseSelection();
        return result;
    }

    case WM_CHAR: {
        // Control characters other than Backspace are swallowed.
        if (wParam != VK_BACK && !printable(wParam))
            return 0;
        // Typing that bypassed the hook changes only the shown text, and shows only "?".
        const LRESULT result = Default(message, wParam == VK_BACK ? wParam : L'?', lParam);
        if (wParam == VK_BACK) {
            std::size_t start = 0, end = 0;
            GetSel(start, end);
            Default(EM_SETSEL, start, end);
            SetFocus(m_hWnd);
        }
        CollapseSelection();
        return result;
    }

    case WM_PASTE:
        // Pasted text (the context menu's Paste; Ctrl+V never gets here) would show as
        // itself and not be held: like Ctrl+V, it is dropped.
        return 0;

    case WM_KEYUP:
    case WM_DEADCHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
        // After each key release or mouse action the selection is collapsed, so no drag or
        // double-click leaves a range selected under the lock.
        const LRESULT result = Default(message, wParam, lParam);
        CollapseSelection();
        return result;
    }

    case WM_DESTROY:
        OnDestroy();
        return Default(message, wParam, lParam);

    case WM_NCDESTROY: {
        // The original procedure and cleared user data are restored before the final message, so
        // nothing reaches this object after m_hWnd is cleared.
        const WNDPROC super = m_pfnSuper;
        HWND hwnd = m_hWnd;
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        m_hWnd = nullptr;
        return CallWindowProcW(super, hwnd, message, wParam, lParam);
    }

    default:
        return Default(message, wParam, lParam);
    }
}

void CSecureEditEx::OnSetFocus()
{
    if (HWND parent = GetParent(m_hWnd))
        SendMessageW(parent, WM_PADTARGET, 0, reinterpret_cast<LPARAM>(m_hWnd));
    auto& hook = SecureKeyHook::Instance();
    // The target is set even when the hook is already installed, so focus moving between two edits
    // retargets the one hook.
    hook.SetTarget(m_hWnd);
    if (!hook.IsInstalled())
        hook.Install();
    if (!m_nTimer)
        m_nTimer = SetTimer(m_hWnd, kHookTimer, kHookRenewMs, nullptr);
}

void CSecureEditEx::OnKillFocus()
{
    // If focus is back on this window, the hook and timer stay.
    if (GetFocus() == m_hWnd)
        return;
    if (m_nTimer) {
        KillTimer(m_hWnd, m_nTimer);
        m_nTimer = 0;
    }
    SecureKeyHook::Instance().Remove();
}

void CSecureEditEx::OnDestroy()
{
    m_held.clear();
    if (m_nTimer) {
        KillTimer(m_hWnd, m_nTimer);
        m_nTimer = 0;
    }
    auto& hook = SecureKeyHook::Instance();
    // The hook is removed only when it targets this window or nothing, so another edit that has
    // taken focus keeps it.
    if (hook.GetTarget() == m_hWnd || !hook.GetTarget())
        hook.Remove();
}

void CSecureEditEx::GetSel(std::size_t& start, std::size_t& end) const
{
    DWORD first = 0, last = 0;
    // EM_GETSEL fills two DWORDs with the selection's start and end character offsets.
    CallWindowProcW(m_pfnSuper, m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&first),
        reinterpret_cast<LPARAM>(&last));
    start = first;
    end = last;
}

void CSecureEditEx::CollapseSelection()
{
    if (!m_bSelectionLock || !m_hWnd)
        return;
    std::size_t start = 0, end = 0;
    GetSel(start, end);
    // Example: a selection 2..5 becomes the caret at 2.
    if (start != end)
        Default(EM_SETSEL, start, start);
}

void CSecureEditEx::InsertChar(char c)
{
    if (!IsIntact())
        return;
    std::size_t start = 0, end = 0;
    GetSel(start, end);
    // The edit's own limit goes to m_held.type; when type returns false, the shown text is left as
    // it was.
    const auto limit = static_cast<std::size_t>(Default(EM_GETLIMITTEXT, 0, 0));
    if (!m_held.type(start, end, c, limit))
        return;
    // One "?" replaces the shown selection, matching the change m_held has just made.
    Default(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"?"));
}

void CSecureEditEx::DeleteChar(int offset)
{
    std::size_t start = 0, end = 0;
    GetSel(start, end);
    // With no selection, deletion gives the single position to remove for the offset (-1 for
    // Backspace, 0 for Delete), or nothing. That character is removed from m_held, then selected
    // in the edit and removed there too.
    if (start == end) {
        const auto position = m_held.deletion(start, offset);
        if (!position)
            return;
        m_held.erase(*position, *position + 1);
        Default(EM_SETSEL, *position, *position + 1);
    } else {
        // A selection is removed as a whole from both, whatever the offset.
        m_held.erase(start, end);
    }
    Default(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
}

} // namespace z7::web
