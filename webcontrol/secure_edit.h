// CSecureEditEx: the PIN entry field of the soft keyboard. A single-line edit control
// that holds the real characters itself, each in a scrubbing buffer, and shows one "?"
// per character (masked on screen by the password style), so its window text never
// carries the PIN. While it has the focus it takes physical key strokes through its own
// low-level keyboard hook (SecureKeyHook), renewed every 500 ms; characters also arrive
// from the pad's buttons as WM_PADKEY. A selection is collapsed to its start at once.
#pragma once

#include "held_chars.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace z7::web {

class CBYTEList;

// A pad key for the field that has the focus: wParam the key code, lParam 0.
inline constexpr UINT WM_PADKEY = 3024;
// Sent by the field to its parent when it gains the focus: lParam the field's window.
inline constexpr UINT WM_PADTARGET = 3026;
// From the keyboard hook to its target field, on the field's thread: wParam 0 and lParam
// the hook's one-character text, or wParam a virtual key without a character (8
// Backspace, 46 Delete). Returns 1.
inline constexpr UINT WM_SECUREKEY = 0x8001;

// Pad key codes the field acts on (others in 0x20-0x7E are characters).
inline constexpr std::uint8_t kPadKeyBack = 242;
inline constexpr std::uint8_t kPadKeyClear = 243;

class CSecureEditEx {
public:
    // The held characters' buffers come from `mgr`, which must outlive the field; by
    // default the process-wide scrubbing manager over the process heap.
    CSecureEditEx();
    explicit CSecureEditEx(LGN::CLgnBufferMgr& mgr);
    CSecureEditEx(const CSecureEditEx&) = delete;
    CSecureEditEx& operator=(const CSecureEditEx&) = delete;
    // Destroys the window if it is still there (which clears the held characters).
    ~CSecureEditEx();

    // Creates the field as an edit control with `style` (the pad uses child, visible,
    // tab stop, password and automatic horizontal scroll), `rect` in the parent's
    // client coordinates and control identifier `id`. FALSE on failure.
    BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
    HWND GetSafeHwnd() const { return m_hWnd; }
    void DestroyWindow();

    // The most characters the field takes (EM_LIMITTEXT).
    void SetLimitText(UINT nMax);
    // The PIN length range, kept for the pad (the field itself uses only the text limit).
    void SetMaxMin(int nMax, int nMin);
    int GetMaxLength() const { return m_nMax; }
    int GetMinLength() const { return m_nMin; }

    // 1 (the default): every selection collapses to its start, and Shift+Home or
    // Shift+End empties the field.
    void SetSelectionLock(BOOL lock) { m_bSelectionLock = lock; }

    // The number of held characters.
    int GetHeldCount() const;
    // Copies up to `capacity` held characters into `bytes`, one byte each; returns how
    // many were copied.
    int CopyHeld(std::uint8_t* bytes, std::size_t capacity) const;
    // Appends the held characters to `list`; returns how many.
    int CopyHeld(CBYTEList& list) const;
    // Removes the held characters (scrubbing their buffers) and empties the window text.
    void ClearHeld();

    // The field still runs its own window procedure and is used on its own thread:
    // nothing has subclassed it since it was made. Every insertion checks this.
    bool IsIntact() const;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

    void OnSetFocus();
    void OnKillFocus();
    void OnDestroy();
    void InsertChar(char c);
    void DeleteChar(int offset);
    void CollapseSelection();
    void GetSel(std::size_t& start, std::size_t& end) const;

    HWND m_hWnd = nullptr;
    WNDPROC m_pfnSuper = nullptr;
    BOOL m_bSelectionLock = 1;
    int m_nMax = 32;
    int m_nMin = 6;
    UINT_PTR m_nTimer = 0;
    HeldChars m_held;
};

} // namespace z7::web
