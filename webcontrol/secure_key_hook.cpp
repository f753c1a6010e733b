/*
 * Implements the process's single low-level keyboard hook. HookProc forwards each stroke to the
 * one object from Instance. Its OnKey passes everything on while no target is set. Otherwise it
 * samples modifier and Caps Lock state and lets decideKey choose, using the layout table. The
 * stroke is then passed on, swallowed, or delivered to the target as WM_SECUREKEY and swallowed.
 * m_text and m_delivering hold the character only during that synchronous send, which is what
 * IsDelivering checks.
 */
#include "secure_key_hook.h"

#include "secure_buffer.h"
#include "secure_edit.h"

namespace z7::web {
namespace {

// Key strokes injected by other programs count as typed only on a machine with touch
// input, whose on-screen keyboard injects them.
bool hasTouchInput()
{
    // Either a nonzero touch-point count or any digitizer flag in the low byte counts as touch
    // input.
    return GetSystemMetrics(SM_MAXIMUMTOUCHES) != 0 || (GetSystemMetrics(SM_DIGITIZER) & 0xFF) != 0;
}

} // namespace

SecureKeyHook& SecureKeyHook::Instance()
{
    // Built on the first call; destroyed at exit, which unhooks.
    static SecureKeyHook hook;
    return hook;
}

SecureKeyHook::~SecureKeyHook()
{
    if (m_hHook)
        UnhookWindowsHookEx(m_hHook);
}

const KeyTranslationTable& SecureKeyHook::Table()
{
    // VkKeyScanW maps with the layout active when the table is first built.
    static const KeyTranslationTable table
        = KeyTranslationTable::build([](wchar_t c) { return static_cast<std::int16_t>(VkKeyScanW(c)); });
    return table;
}

bool SecureKeyHook::Install()
{
    if (!m_hHook)
        m_hHook = SetWindowsHookExW(WH_KEYBOARD_LL, HookProc, GetModuleHandleW(nullptr), 0);
    return m_hHook != nullptr;
}

void SecureKeyHook::Remove()
{
    if (m_hHook) {
        UnhookWindowsHookEx(m_hHook);
        m_hHook = nullptr;
    }
    m_hTarget = nullptr;
}

void SecureKeyHook::Renew()
{
    if (!m_hHook)
        return;
    UnhookWindowsHookEx(m_hHook);
    // If reinstalling fails, the handle becomes null and IsInstalled reports false.
    m_hHook = SetWindowsHookExW(WH_KEYBOARD_LL, HookProc, GetModuleHandleW(nullptr), 0);
}

bool SecureKeyHook::IsDelivering(LPARAM lParam) const
{
    return m_delivering && lParam == reinterpret_cast<LPARAM>(m_text);
}

LRESULT CALLBACK SecureKeyHook::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    return Instance().OnKey(code, wParam, lParam);
}

LRESULT SecureKeyHook::OnKey(int code, WPARAM wParam, LPARAM lParam)
{
    // Negative codes must go on unchanged; without a target the hook is inert.
    if (code != HC_ACTION || !m_hTarget)
        return CallNextHookEx(m_hHook, code, wParam, lParam);
    const auto* stroke = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    KeyEvent event;
    event.vk = stroke->vkCode;
    event.flags = stroke->flags;
    event.ctrlDown = GetAsyncKeyState(VK_CONTROL) < 0;
    // Some systems leave LLKHF_ALTDOWN clear for Alt combinations: ask the key too.
    event.altDown = GetAsyncKeyState(VK_MENU) < 0;
    event.shiftDown = GetAsyncKeyState(VK_SHIFT) < 0;
    event.capsLockOn = (GetKeyState(VK_CAPITAL) & 1) != 0;
    event.touchInput = hasTouchInput();
    const KeyDecision decision = decideKey(Table(), event);
    switch (decision.action) {
    case KeyAction::PassOn:
        return CallNextHookEx(m_hHook, code, wParam, lParam);
    case KeyAction::Swallow:
        return 1;
    case KeyAction::SendCharacter:
    case KeyAction::SendKey:
        break;
    }
    const bool character = decision.action == KeyAction::SendCharacter;
    // For SendKey, decision.character is the virtual key sent as wParam, and the text stays empty.
    m_text[0] = character ? static_cast<char>(decision.character) : '\0';
    m_text[1] = '\0';
    m_delivering = true;
    SendMessageW(m_hTarget, WM_SECUREKEY, character ? 0 : decision.character,
        reinterpret_cast<LPARAM>(m_text));
    m_delivering = false;
    // Scrubbed once the field has handled it, so the character does not stay in the object.
    secureWipe(m_text, sizeof m_text);
    return 1;
}

} // namespace z7::web
