// The secure PIN field under physical typing: real key strokes of a keyboard (XTEST
// through xdotool on a virtual X display) reach the field only through its hook, with
// Caps Lock and Shift applied and Ctrl and Alt combinations dropped. Runs where the
// X11 display driver and xdotool are there (xvfb-run.sh); skipped elsewhere.
#include "secure_edit.h"
#include "secure_key_hook.h"
#include "window_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace z7::web;
using namespace z7::test;

namespace {

constexpr wchar_t kXdotool[] = L"/usr/bin/xdotool";
constexpr wchar_t kTitle[] = L"Z7 secure field typing";

bool onXDisplay()
{
    return GetEnvironmentVariableW(L"Z7_XTEST_DISPLAY", nullptr, 0) > 0
        && GetFileAttributesW(L"Z:\\usr\\bin\\xdotool") != INVALID_FILE_ATTRIBUTES;
}

// Seen by a low-level hook of the test: the key that ends every typing.
std::atomic<bool> g_endSeen { false };
constexpr DWORD kEndKey = VK_F12;

LRESULT CALLBACK endWatcher(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_KEYUP
        && reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->vkCode == kEndKey)
        g_endSeen = true;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Types `keys` (xdotool key names) into the window titled kTitle, which xdotool (a
// program of the host system, which Wine starts without waiting for it) gives the X
// input focus first. Returns when the end key (not the field's) has come through.
bool typeKeys(const std::wstring& keys)
{
    g_endSeen = false;
    std::wstring command = std::wstring(kXdotool) + L" search --name \"" + kTitle
        + L"\" windowfocus --sync key --delay 30 " + keys + L" F12";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return pumpUntil([] { return g_endSeen.load(); }, 10000);
}

class Typing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onXDisplay())
            GTEST_SKIP() << "needs an X display with xdotool (xvfb-run.sh)";
        ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL,
            RECT { 130, 10, 330, 35 }, window.get(), 3534));
        field.SetLimitText(30);
        SetForegroundWindow(window.get());
        SetFocus(field.GetSafeHwnd());
        ASSERT_TRUE(pumpUntil([&] { return GetForegroundWindow() == window.get(); }));
        ASSERT_TRUE(SecureKeyHook::Instance().IsInstalled());
        watcher_ = SetWindowsHookExW(WH_KEYBOARD_LL, endWatcher, GetModuleHandleW(nullptr), 0);
        ASSERT_TRUE(watcher_);
    }
    void TearDown() override
    {
        if (GetKeyState(VK_CAPITAL) & 1)
            typeKeys(L"Caps_Lock");
        if (watcher_)
            UnhookWindowsHookEx(watcher_);
    }

    // Types `keys` into the field and returns what it then holds.
    std::string typed(const std::wstring& keys)
    {
        field.ClearHeld();
        EXPECT_TRUE(typeKeys(keys)) << "the keys did not all arrive";
        std::uint8_t bytes[64] = {};
        return std::string(bytes, bytes + field.CopyHeld(bytes, sizeof bytes));
    }

    TopWindow window { kTitle };
    CSecureEditEx field;
    HHOOK watcher_ = nullptr;
};

} // namespace

TEST_F(Typing, CapsLockAndShiftDecideTheCaseOfLetters)
{
    EXPECT_EQ(typed(L"a b 1 shift+a shift+1 shift+slash space"), "ab1A!? ");
    ASSERT_TRUE(typeKeys(L"Caps_Lock"));
    ASSERT_TRUE(GetKeyState(VK_CAPITAL) & 1) << "Caps Lock is on";
    EXPECT_EQ(typed(L"a shift+a 1 shift+1"), "Aa1!") << "Caps Lock turns letters only";
    ASSERT_TRUE(typeKeys(L"Caps_Lock"));
    EXPECT_EQ(typed(L"a"), "a");
}

TEST_F(Typing, CtrlAndAltCombinationsAreDroppedAndTheTextShowsOnlyQuestionMarks)
{
    // A lone Alt release (its letter was swallowed) opens the window's menu mode, which
    // Escape leaves, as on any window with a system menu.
    EXPECT_EQ(typed(L"x ctrl+v ctrl+c ctrl+a alt+a Escape y"), "xy");
    EXPECT_EQ(windowText(field.GetSafeHwnd()), L"??");
    EXPECT_EQ(typed(L"1 2 3 BackSpace 4 Left Left Delete"), "14") << "Backspace and Delete edit";
    EXPECT_EQ(windowText(field.GetSafeHwnd()), L"??");
}

TEST_F(Typing, WithoutTheFocusTheFieldTakesNothing)
{
    HWND other = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 50, 200, 25,
        window.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(other);
    EXPECT_EQ(typed(L"p i n"), "pin");
    SetFocus(other);
    EXPECT_FALSE(SecureKeyHook::Instance().IsInstalled());
    ASSERT_TRUE(typeKeys(L"o k"));
    EXPECT_EQ(windowText(other), L"ok") << "without the focus the field takes nothing";
    EXPECT_EQ(field.GetHeldCount(), 3);
    DestroyWindow(other);
}

TEST_F(Typing, ThePadAndTheKeyboardTogetherStopAtTheLimit)
{
    for (const char c : std::string("0123456789012345678901234567"))
        SendMessageW(field.GetSafeHwnd(), WM_PADKEY, static_cast<unsigned char>(c), 0);
    ASSERT_TRUE(typeKeys(L"a b c d e"));
    std::uint8_t bytes[64] = {};
    const int count = field.CopyHeld(bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, bytes + count), "0123456789012345678901234567ab");
    EXPECT_EQ(windowText(field.GetSafeHwnd()), std::wstring(30, L'?'));
}
