// SecureKeyHook: the process's one low-level keyboard hook for the secure PIN field
// that has the focus. It turns the field's key strokes into WM_SECUREKEY messages to the
// field and swallows them, so that neither later hooks nor the focused window see them.
// Everything runs on the thread of the field (a low-level hook is called in the context
// of the thread that installed it).
#pragma once

#include "key_translation.h"

#include <windows.h>

namespace z7::web {

class SecureKeyHook {
public:
    // The process's hook object, made on first use.
    static SecureKeyHook& Instance();

    SecureKeyHook(const SecureKeyHook&) = delete;
    SecureKeyHook& operator=(const SecureKeyHook&) = delete;

    // Installs the hook for all threads with the host program's module handle, unless it
    // is installed; false when it cannot be.
    bool Install();
    // Removes the hook (if installed) and clears the target.
    void Remove();
    // Removes and installs the hook again, so that it is again the most recently
    // installed one; nothing when it is not installed.
    void Renew();
    bool IsInstalled() const { return m_hHook != nullptr; }

    void SetTarget(HWND target) { m_hTarget = target; }
    HWND GetTarget() const { return m_hTarget; }

    // True when `lParam` of a WM_SECUREKEY is the text this hook is delivering right
    // now (a WM_SECUREKEY from anyone else carries no character).
    bool IsDelivering(LPARAM lParam) const;

    // The key translation table of the keyboard layout in use, built on first use.
    static const KeyTranslationTable& Table();

private:
    SecureKeyHook() = default;
    ~SecureKeyHook();

    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    LRESULT OnKey(int code, WPARAM wParam, LPARAM lParam);

    HHOOK m_hHook = nullptr;
    HWND m_hTarget = nullptr;
    char m_text[2] = {};
    bool m_delivering = false;
};

} // namespace z7::web
