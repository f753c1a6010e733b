// The secure PIN field as a real window: what the pad's keys and the keyboard do to it,
// what others can read from it, its keyboard hook's life, and the memory its characters
// leave behind.
#include "byte_list.h"
#include "process_heap.h"
#include "secure_edit.h"
#include "secure_key_hook.h"
#include "window_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace z7;
using namespace z7::web;
using namespace z7::test;

namespace {

// The process heap, with frees held back until the end of the test, so that the test
// can read what the buffer manager left in each freed buffer.
class KeptHeap final : public LGN::ILgnMemMgr {
public:
    // The held-back blocks are freed only here; heap is declared first in SecureField, so it is
    // destroyed after field and mgr.
    ~KeptHeap()
    {
        for (void* block : freed)
            heap_.Free(block);
    }
    void* Allocate(std::size_t bytes) override { return heap_.Allocate(bytes); }
    // Records the block instead of freeing it, so its contents stay readable and the number of
    // frees can be counted.
    void Free(void* block) override { freed.push_back(block); }
    void* Reallocate(void* block, std::size_t bytes) override { return heap_.Reallocate(block, bytes); }
    std::size_t GetSize(void* block) override { return heap_.GetSize(block); }

    std::vector<void*> freed;

private:
    LGN::CLgnProcessHeap heap_;
};

// The scrub fill's own rule, byte after byte, from the first byte's value.
bool isScrubFill(const std::uint8_t* bytes, std::size_t count)
{
    // Each next expected byte is v + ((address of this byte + 1) % 16) + 17, wrapping at 256; for
    // example 0x10 at an address ending in 3 is followed by 0x10 + 4 + 17 = 0x25.
    std::uint8_t v = bytes[0];
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != v)
            return false;
        v = static_cast<std::uint8_t>(v + (reinterpret_cast<std::uintptr_t>(bytes + i) + 1) % 16 + 17);
    }
    return true;
}

const std::uint8_t* charsOf(void* block)
{
    // A block's characters start after its CLgnStringData header.
    return static_cast<const std::uint8_t*>(block) + sizeof(LGN::CLgnStringData);
}

// SendInput goes through the system input queue, so low-level keyboard hooks see it, unlike a
// SendMessage.
void sendKey(WORD vk, bool up)
{
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

void tap(WORD vk)
{
    sendKey(vk, false);
    sendKey(vk, true);
}

constexpr DWORD kFieldStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL;
constexpr UINT kFieldId = 3534;

class SecureField : public ::testing::Test {
protected:
    void SetUp() override
    {
        // parent must exist before the field is created as its child with id kFieldId.
        ASSERT_TRUE(parent.get());
        ASSERT_TRUE(field.Create(kFieldStyle, RECT { 130, 10, 330, 35 }, parent.get(), kFieldId));
        field.SetLimitText(30);
        field.SetMaxMin(30, 6);
        // A plain edit that can take the focus away from the field and check what the clipboard
        // holds.
        other = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 50, 200,
            25, parent.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(other);
        // Injected keys go to the foreground window, so the test window is brought to the front.
        SetForegroundWindow(parent.get());
    }
    void TearDown() override
    {
        field.DestroyWindow();
        // Checked after each test, including those that never focused the field.
        EXPECT_FALSE(SecureKeyHook::Instance().IsInstalled()) << "a destroyed field leaves no hook";
    }

    void pad(const std::string& keys)
    {
        // Cast through unsigned char so a byte above 0x7F is not sign-extended into wParam.
        for (const char c : keys)
            SendMessageW(hwnd(), WM_PADKEY, static_cast<unsigned char>(c), 0);
    }
    std::string held() const
    {
        std::uint8_t bytes[64] = {};
        // CopyHeld returns how many bytes it wrote, and the string takes exactly that many.
        return std::string(bytes, bytes + field.CopyHeld(bytes, sizeof bytes));
    }
    HWND hwnd() const { return field.GetSafeHwnd(); }
    std::pair<DWORD, DWORD> selection() const
    {
        DWORD start = 0, end = 0;
        SendMessageW(hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return { start, end };
    }

    KeptHeap heap;
    LGN::CLgnBufferMgrSE mgr { &heap };
    TopWindow parent;
    CSecureEditEx field { mgr };
    HWND other = nullptr;
};

} // namespace

TEST_F(SecureField, PadKeysFillTheFieldWhileItsWindowTextIsOnlyQuestionMarks)
{
    pad("Ab1!~ ");
    EXPECT_EQ(held(), "Ab1!~ ");
    EXPECT_EQ(field.GetHeldCount(), 6);
    EXPECT_EQ(windowText(hwnd()), L"??????");
    EXPECT_EQ(GetWindowTextLengthW(hwnd()), 6);
    EXPECT_EQ(GetFocus(), hwnd()) << "a pad key gives the field the focus";

    // Read from another thread, as a window-text reader would.
    std::wstring fromOutside;
    // WM_GETTEXT from another thread waits until this thread reads its messages, so pumpUntil
    // keeps the queue moving; the 2000 ms timeout stops the reader from hanging otherwise.
    std::thread reader([&] {
        wchar_t text[64] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(hwnd(), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
            2000, &copied);
        fromOutside = text;
    });
    pumpUntil([&] { return !fromOutside.empty(); });
    reader.join();
    EXPECT_EQ(fromOutside, L"??????");

    SendMessageW(hwnd(), WM_PADKEY, kPadKeyBack, 0);
    EXPECT_EQ(held(), "Ab1!~");
    // The codes include function codes (Back and Clear act, these do not) and codes beyond one
    // byte; none adds a character or a question mark.
    for (const WPARAM nothing : { 10, 240, 241, 0, 0x1F, 0x7F, 0x80, 0xF4, 0x141, 0x10041 })
        SendMessageW(hwnd(), WM_PADKEY, nothing, 0);
    EXPECT_EQ(held(), "Ab1!~") << "function codes and codes outside the characters add nothing";
    EXPECT_EQ(windowText(hwnd()), L"?????");

    CBYTEList list;
    // The CBYTEList overload also returns the count it copied.
    EXPECT_EQ(field.CopyHeld(list), 5);
    EXPECT_EQ(list.GetCount(), 5u);

    SendMessageW(hwnd(), WM_PADKEY, kPadKeyClear, 0);
    EXPECT_EQ(field.GetHeldCount(), 0);
    EXPECT_EQ(windowText(hwnd()), L"");
}

TEST_F(SecureField, TheThirtyFirstCharacterIsRefusedAndABackspaceMakesRoom)
{
    // 26 letters and 4 digits reach the 30-character limit.
    pad("abcdefghijklmnopqrstuvwxyz0123");
    ASSERT_EQ(field.GetHeldCount(), 30);
    pad("X");
    EXPECT_EQ(field.GetHeldCount(), 30);
    EXPECT_EQ(held(), "abcdefghijklmnopqrstuvwxyz0123");
    EXPECT_EQ(windowText(hwnd()).size(), 30u);
    SendMessageW(hwnd(), WM_PADKEY, kPadKeyBack, 0);
    pad("X");
    EXPECT_EQ(held(), "abcdefghijklmnopqrstuvwxyz012X");
    EXPECT_EQ(windowText(hwnd()), std::wstring(30, L'?'));
}

TEST_F(SecureField, SelectionsCollapseAndShiftHomeEmptiesTheField)
{
    pad("123456");
    // Characters 1 to 3 are selected; a mouse move collapses the selection to its start.
    SendMessageW(hwnd(), EM_SETSEL, 1, 4);
    SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(selection(), std::make_pair(DWORD(1), DWORD(1))) << "collapsed to its start";

    // A selection made without a collapsing message is typed over as a whole...
    SendMessageW(hwnd(), EM_SETSEL, 1, 4);
    // With "234" selected, "x" replaces all three: "123456" becomes "1x56".
    pad("x");
    EXPECT_EQ(held(), "1x56");
    EXPECT_EQ(windowText(hwnd()), L"????");
    // ...and deleted as a whole.
    SendMessageW(hwnd(), EM_SETSEL, 0, 2);
    SendMessageW(hwnd(), WM_PADKEY, kPadKeyBack, 0);
    EXPECT_EQ(held(), "56");
    SendMessageW(hwnd(), EM_SETSEL, 0, 0);
    SendMessageW(hwnd(), WM_PADKEY, kPadKeyBack, 0);
    EXPECT_EQ(held(), "56") << "nothing before the caret";

    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE saved = keys[VK_SHIFT];
    // Shift is set in this thread's keyboard state only for the VK_END message, and the saved
    // state is put back so later steps don't see Shift held.
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(hwnd(), WM_KEYDOWN, VK_END, 0);
    keys[VK_SHIFT] = saved;
    SetKeyboardState(keys);
    EXPECT_EQ(field.GetHeldCount(), 0);
    EXPECT_EQ(windowText(hwnd()), L"");

    pad("ab");
    SendMessageW(hwnd(), WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(held(), "ab") << "Home without Shift only moves the caret";
}

TEST_F(SecureField, SecureKeysFromAnyoneButTheHookCarryNoCharacter)
{
    pad("12");
    char text[2] = { 'z', 0 };
    // From the field's own thread, with a character pointer, the message returns 1 but adds
    // nothing.
    EXPECT_EQ(SendMessageW(hwnd(), WM_SECUREKEY, 0, reinterpret_cast<LPARAM>(text)), 1);
    EXPECT_EQ(held(), "12");
    // From another thread, sent with a bad pointer and posted; pumping 200 ms delivers both, and
    // neither adds anything.
    std::thread stranger([&] {
        SendMessageW(hwnd(), WM_SECUREKEY, 0, 1); // a pointer that is not one
        PostMessageW(hwnd(), WM_SECUREKEY, 0, 2);
    });
    pumpUntil([&] { return false; }, 200);
    stranger.join();
    EXPECT_EQ(held(), "12");
    // A wParam of VK_BACK removes the character before the caret; VK_DELETE with the caret at 0
    // removes the one after it.
    SendMessageW(hwnd(), WM_SECUREKEY, VK_BACK, 0);
    EXPECT_EQ(held(), "1");
    SendMessageW(hwnd(), EM_SETSEL, 0, 0);
    SendMessageW(hwnd(), WM_SECUREKEY, VK_DELETE, 0);
    EXPECT_EQ(held(), "");
}

TEST_F(SecureField, TypingThatMissesTheHookShowsOnlyQuestionMarksAndHoldsNothing)
{
    pad("ab");
    SendMessageW(hwnd(), WM_CHAR, 'q', 0);
    SendMessageW(hwnd(), WM_CHAR, 0x16, 0); // Ctrl+V
    SendMessageW(hwnd(), WM_CHAR, 0xE9, 0);
    EXPECT_EQ(held(), "ab");
    // The three WM_CHARs together add one question mark to the shown text and nothing to what the
    // field holds.
    EXPECT_EQ(windowText(hwnd()), L"???");

    // Paste from the context menu: the clipboard's text neither shows nor is held.
    ASSERT_TRUE(OpenClipboard(parent.get()));
    EmptyClipboard();
    const wchar_t pasted[] = L"123456";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof pasted);
    std::memcpy(GlobalLock(memory), pasted, sizeof pasted);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    SendMessageW(other, WM_PASTE, 0, 0);
    ASSERT_EQ(windowText(other), L"123456") << "the clipboard holds the text";
    SendMessageW(hwnd(), WM_PASTE, 0, 0);
    EXPECT_EQ(held(), "ab");
    EXPECT_EQ(windowText(hwnd()), L"???");
}

TEST_F(SecureField, TheHookLivesWhileTheFieldHasTheFocusAndSwallowsInjectedStrokes)
{
    // One process-wide hook that follows the field's focus.
    auto& hook = SecureKeyHook::Instance();
    EXPECT_FALSE(hook.IsInstalled());
    SetFocus(hwnd());
    EXPECT_TRUE(hook.IsInstalled());
    EXPECT_EQ(hook.GetTarget(), hwnd());
    EXPECT_EQ(parent.padTarget(), hwnd()) << "the parent learns its target";

    // These strokes are injected through SendInput; the hook takes them before the field, so
    // nothing is held or shown.
    tap('A');
    tap(VK_BACK);
    pump(200);
    EXPECT_EQ(field.GetHeldCount(), 0);
    EXPECT_EQ(windowText(hwnd()), L"") << "not even the shown text changed";

    // Losing the focus removes the hook and clears its target.
    SetFocus(other);
    EXPECT_FALSE(hook.IsInstalled());
    EXPECT_EQ(hook.GetTarget(), nullptr);
    tap('A');
    // The plain edit gets "a", lowercase because Shift is not held.
    EXPECT_TRUE(pumpUntil([&] { return windowText(other) == L"a"; }))
        << "without the field's focus, keys reach the focused window";

    SetFocus(hwnd());
    EXPECT_TRUE(hook.IsInstalled());
}

namespace {

// A low-level keyboard hook of another party, installed after the field's: it notes
// every key-down it sees and passes it on.
std::vector<DWORD> g_seen;
// Low-level hooks run on the installing thread while it pumps messages, so g_seen is filled during
// pump() calls; the procedure has no context argument, so it records into a global.
LRESULT CALLBACK watchingHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == WM_KEYDOWN)
        g_seen.push_back(reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->vkCode);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

TEST_F(SecureField, RenewingEveryHalfSecondPutsTheHookBackAtTheHeadOfTheChain)
{
    SetFocus(hwnd());
    g_seen.clear();
    // Installed after the field's hook, so this hook is called first until the field renews its
    // own.
    HHOOK watcher = SetWindowsHookExW(WH_KEYBOARD_LL, watchingHook, GetModuleHandleW(nullptr), 0);
    ASSERT_TRUE(watcher);
    tap('B');
    pump(100);
    EXPECT_EQ(g_seen, std::vector<DWORD> { 'B' }) << "the later hook is called first";
    // 700 ms spans at least one half-second renewal; after it the field's hook comes first and
    // swallows 'C' before the watcher sees it.
    pump(700);
    tap('C');
    pump(100);
    UnhookWindowsHookEx(watcher);
    EXPECT_EQ(g_seen, std::vector<DWORD> { 'B' }) << "after a renewal the field's hook comes first";
    EXPECT_EQ(field.GetHeldCount(), 0);
}

TEST_F(SecureField, TheLayoutTableOfAUsKeyboard)
{
    const auto& table = SecureKeyHook::Table();
    // Unshifted keys map to their lowercase character; 0x100 added to a key code selects the Shift
    // layer.
    EXPECT_EQ(table.at('A'), 'a');
    EXPECT_EQ(table.at(0x100 + 'A'), 'A');
    EXPECT_EQ(table.at(0x100 + '1'), '!');
    EXPECT_EQ(table.at(0x100 + VK_OEM_2), '?');
    EXPECT_EQ(table.at(VK_SPACE), ' ');
    EXPECT_EQ(table.at(VK_BACK), 0);
    // Return maps to 0xFF, a different entry from the 0 given to backspace.
    EXPECT_EQ(table.at(VK_RETURN), 0xFF);
}

TEST_F(SecureField, EveryBufferThatHeldACharacterIsScrubbedWhenFreed)
{
    // Every way a character leaves: typed over, backspace, delete, the pad's Clear,
    // Shift+End, and the field's destruction.
    pad("S3cr");
    SendMessageW(hwnd(), EM_SETSEL, 0, 1);
    pad("T");
    SendMessageW(hwnd(), WM_PADKEY, kPadKeyBack, 0);
    SendMessageW(hwnd(), EM_SETSEL, 0, 0);
    SendMessageW(hwnd(), WM_SECUREKEY, VK_DELETE, 0);
    SendMessageW(hwnd(), WM_PADKEY, kPadKeyClear, 0);
    pad("et!");
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(hwnd(), WM_KEYDOWN, VK_END, 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    pad("#9");
    field.DestroyWindow();

    ASSERT_EQ(heap.freed.size(), 10u) << "every character's buffer was freed";
    for (void* block : heap.freed) {
        const auto* data = static_cast<const LGN::CLgnStringData*>(block);
        // Each character's buffer has an allocated length of 7, and all 7 bytes must follow the
        // fill rule.
        ASSERT_EQ(data->nAllocLength, 7);
        EXPECT_TRUE(isScrubFill(charsOf(block), 7));
    }
}

TEST(SecureBuffers, AFreedBufferOfTheProcessHeapReadsBackAsTheScrubFill)
{
    auto& mgr = LGN::GetSecureBufferMgr();
    // GetSecureBufferMgr returns the same manager each time it is called.
    EXPECT_EQ(mgr.GetMemMgr(), LGN::GetSecureBufferMgr().GetMemMgr()) << "one manager per process";
    // One-character values, including a control byte.
    for (const char* pin : { "7", "Q", "\x01" }) {
        LGN::CLgnString held(pin, 1, mgr);
        ASSERT_FALSE(held.IsEmpty());
        const auto* chars = static_cast<const std::uint8_t*>(held.GetData()->data());
        // The seed is read before Empty, because the fill starts from it.
        const std::uint8_t seed = mgr.GetSeed();
        held.Empty();
        // Read what the heap now holds there (the block stays mapped; a read that fails
        // would mean the memory is gone, which leaves nothing either).
        std::uint8_t after[7] = {};
        SIZE_T read = 0;
        // ReadProcessMemory returns failure instead of faulting if the freed page is gone.
        ASSERT_TRUE(ReadProcessMemory(GetCurrentProcess(), chars, after, sizeof after, &read));
        EXPECT_EQ(after[0], seed) << "filled from the seed before the free";
        std::uint8_t v = seed;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(after[i], v) << "byte " << i;
            // The same step as isScrubFill, from the seed instead of the first byte.
            v = static_cast<std::uint8_t>(v + (reinterpret_cast<std::uintptr_t>(chars + i) + 1) % 16 + 17);
        }
    }
}
