// The PIN pad library's texts, and its real dialogs (no answers.txt) driven from a
// second thread the way a user would: find the window, type, press a button.
#include "language_file.h"
#include "pinpad_fixture.h"
#include "process_windows.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace z7;
using namespace z7::test;

namespace {

// Traits for unique_resource, so a window a test creates is destroyed when its holder leaves
// scope; none() supplies the value that stands for no window.
struct WindowTraits {
    using type = HWND;
    static HWND none() { return nullptr; }
    static void close(HWND window) { DestroyWindow(window); }
};
using unique_window = unique_resource<WindowTraits>;

// Reads at most 255 characters plus the terminator, so a longer text comes back cut. Because the
// buffer starts zeroed, a window whose text cannot be read yields an empty string.
std::wstring textOf(HWND window)
{
    wchar_t buffer[256] = {};
    GetWindowTextW(window, buffer, 256);
    return buffer;
}

// A language file of its own, beside the library's, for the lifetime of the object.
class LanguageFile {
public:
    // Places the file beside the loaded PIN pad module: the module path is cut at its last
    // backslash, and langs\<lcid>.ini is appended. The lcid is 40000 plus the process id modulo
    // 10000, so it stays within 40000..49999; process 123456, for example, gets 43456 and
    // langs\43456.ini. A failed write fails the test, but the object is still built.
    LanguageFile(HMODULE pad, const std::wstring& utf16Text)
    {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(pad, path, MAX_PATH);
        std::wstring folder(path);
        folder.resize(folder.find_last_of(L'\\'));
        lcid_ = 40000 + GetCurrentProcessId() % 10000;
        path_ = folder + L"\\langs\\" + std::to_wstring(lcid_) + L".ini";
        EXPECT_TRUE(vkey::writeFileAtomically(path_, utf16Ini(utf16Text)));
    }
    // Deleting the file on destruction keeps its language from leaking into later tests. Copying
    // is deleted so that only one object ever deletes the path.
    ~LanguageFile() { DeleteFileW(path_.c_str()); }
    LanguageFile(const LanguageFile&) = delete;
    LanguageFile& operator=(const LanguageFile&) = delete;
    std::uint32_t lcid() const { return lcid_; }

private:
    std::uint32_t lcid_ = 0;
    std::wstring path_;
};

// The first visible dialog window of this process, waited for up to five seconds.
HWND waitForDialog() { return waitForDialogOf(GetCurrentProcessId(), 5000); }

// Matches only a direct Button child whose caption is exactly `text`, so callers must pass the
// caption in the dialog's current language. The result is null when nothing matches.
HWND button(HWND dialog, const wchar_t* text)
{
    return FindWindowExW(dialog, nullptr, L"Button", text);
}

// Plays the user on a second thread while the test thread runs the modal dialog; a
// dialog the user left open is closed afterwards so the test cannot hang.
class User {
public:
    // The thread starts in the initializer, before the test enters the modal call, and finds the
    // dialog by itself. found_ tells whether a dialog showed up within the wait.
    explicit User(std::function<void(HWND)> actions)
        : thread_([this, actions] {
            HWND dialog = waitForDialog();
            found_ = dialog != nullptr;
            if (!dialog)
                return;
            actions(dialog);
            // This pause gives the dialog time to close after the last action, so that a dialog
            // still open afterwards really was left open.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (IsWindow(dialog)) {
                leftOpen_ = true;
                // The close is posted, not sent, so it runs on the dialog's own thread. The test
                // then sees leftOpen() instead of hanging in the modal call.
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            }
        })
    {
    }
    // Joins when the test left before finish(), for example through a failed ASSERT. Destroying a
    // joinable std::thread calls std::terminate.
    ~User()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // Call this once, after the modal call returns and before reading found(), leftOpen() or
    // anything the actions wrote. The join makes those writes visible to the test thread.
    void finish() { thread_.join(); }
    bool found() const { return found_; }
    bool leftOpen() const { return leftOpen_; }

private:
    // These are atomic because the user thread writes them while the test thread owns the object.
    std::atomic<bool> found_ { false };
    std::atomic<bool> leftOpen_ { false };
    std::thread thread_;
};

// Waits until `window` is gone (the dialog accepted the input), at most two seconds.
bool closes(HWND window)
{
    // Polls at most 100 times, 20 ms apart, and stops as soon as the window is gone. A handle that
    // is already invalid returns true without waiting.
    for (int i = 0; i < 100 && IsWindow(window); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !IsWindow(window);
}

using DialogPinpad = PinpadTest;

} // namespace

// The buffer is filled with '#' before each call, so the test can see exactly how many characters
// getText wrote.
TEST_F(DialogPinpad, TextsOfBothLanguagesWithinTheBuffer)
{
    wchar_t buffer[64];
    const auto text = [&](const wchar_t* section, const wchar_t* key) {
        wmemset(buffer, L'#', 64);
        const std::uint32_t result = getText(section, key, buffer, 64);
        return std::make_pair(result, std::wstring(buffer));
    };

    setLanguage(1033);
    EXPECT_EQ(text(L"PINPAD", L"PAD_OK"), std::make_pair(0u, std::wstring(L"OK")));
    std::uint32_t chinese = 0;
    // Value 0 with option 0 selects LCID 2052, as ParamMapsKeyLanguagesAndTakesLcids shows.
    ASSERT_EQ(param(&chinese, 0), 0u);
    EXPECT_EQ(text(L"PINPAD", L"PAD_MISMATCH"),
        std::make_pair(0u, std::wstring(L"两次输入的新口令不一致，请重新输入。")));
    setLanguage(1046); // no Portuguese file: the English one answers
    EXPECT_EQ(text(L"PINPAD", L"PAD_CANCEL").second, L"Cancel");

    // On a missing key or section the call fails, yet it still leaves an empty string: buffer[0]
    // is zero.
    EXPECT_NE(text(L"PINPAD", L"PAD_NO_SUCH_KEY").first, 0u);
    EXPECT_EQ(std::wstring(buffer), L"");
    EXPECT_NE(text(L"NO_SUCH_SECTION", L"PAD_OK").first, 0u);
    EXPECT_EQ(std::wstring(buffer), L"");

    // At most `size` characters including the terminating zero.
    wmemset(buffer, L'#', 64);
    // With size 3 the call writes "Ca" and the terminator, and leaves the fourth character as '#'.
    EXPECT_EQ(getText(L"PINPAD", L"PAD_CANCEL", buffer, 3), 0u);
    EXPECT_EQ(std::wstring(buffer, 4), std::wstring(L"Ca\0#", 4));
    // With size 1 only the terminator fits; buffer[1] still holds the 'a' from the previous call.
    EXPECT_EQ(getText(L"PINPAD", L"PAD_CANCEL", buffer, 1), 0u);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(buffer[1], L'a');
    buffer[0] = L'#';
    // Size 0 and a null buffer are both refused, and the refusal writes nothing.
    EXPECT_EQ(getText(L"PINPAD", L"PAD_CANCEL", buffer, 0), kBadParameter);
    EXPECT_EQ(buffer[0], L'#');
    EXPECT_EQ(getText(L"PINPAD", L"PAD_CANCEL", nullptr, 64), kBadParameter);
}

TEST_F(DialogPinpad, ChangeDlgResTranslatesCaptionAndDirectChildrenById)
{
    const LanguageFile file(
        pad.get(), L"[TEST_DIALOG]\r\nCAPTION=Übersetzt 翻译\r\n1001=First\r\n1003=第三\r\n");
    // Option 1 takes the file's lcid as it is, so this file becomes the one that answers.
    setLanguage(file.lcid());

    unique_window window(CreateWindowExW(
        0, L"STATIC", L"caption", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(window);
    const auto child = [&](HWND parent, int id) {
        return CreateWindowExW(0, L"STATIC", L"template", WS_CHILD, 0, 0, 10, 10, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    HWND first = child(window.get(), 1001);
    HWND second = child(window.get(), 1002);
    HWND third = child(window.get(), 1003);
    // This control has id 1001 but a different parent, so it must keep its text: only direct
    // children are translated.
    HWND nested = child(second, 1001); // a page's control: not this dialog's

    // An unknown section fails and leaves the caption as it was.
    EXPECT_NE(changeDlgRes(L"NO_SUCH_DIALOG", window.get()), 0u);
    EXPECT_EQ(textOf(window.get()), L"caption");

    EXPECT_EQ(changeDlgRes(L"TEST_DIALOG", window.get()), 0u);
    EXPECT_EQ(textOf(window.get()), L"Übersetzt 翻译");
    EXPECT_EQ(textOf(first), L"First");
    // Id 1002 has no entry in the file, so its text stays.
    EXPECT_EQ(textOf(second), L"template");
    EXPECT_EQ(textOf(third), L"第三");
    EXPECT_EQ(textOf(nested), L"template");

    EXPECT_NE(changeDlgRes(L"TEST_DIALOG", nullptr), 0u);
}

// The minimum PIN length comes from makeBlock's kPadMinPin. Five digits must leave OK disabled,
// and a click must not close the dialog; the eight-digit default PIN is then accepted.
TEST_F(DialogPinpad, RealPinDialogRefusesAShortPinAndVerifiesTheTypedOne)
{
    keys.plug(kSlot, VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
    setLanguage(1033);
    std::wstring title;
    bool disabledWhenShort = false, refusedShort = false, enabledWhenComplete = false;
    User user([&](HWND dialog) {
        title = textOf(dialog);
        HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        HWND ok = button(dialog, L"OK");
        if (!edit || !ok)
            return;
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12345"));
        disabledWhenShort = !IsWindowEnabled(ok);
        SendMessageW(ok, BM_CLICK, 0, 0);
        // This wait lets a close caused by the click happen before the check that the dialog still
        // stands.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        refusedShort = IsWindow(dialog);
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"52525252"));
        enabledWhenComplete = IsWindowEnabled(ok);
        SendMessageW(ok, BM_CLICK, 0, 0);
        closes(dialog);
    });

    auto block = makeBlock<PadParam>(PadUseCheckPin);
    const std::uint32_t result = runPad(block);
    user.finish();
    ASSERT_TRUE(user.found());
    EXPECT_FALSE(user.leftOpen());
    EXPECT_EQ(title, L"Verify U-shield PIN");
    EXPECT_TRUE(disabledWhenShort);
    EXPECT_TRUE(refusedShort);
    EXPECT_TRUE(enabledWhenComplete);
    EXPECT_EQ(result, 0u);
    // The typed PIN equals the default PIN, so the library reports it in defaultPinEntered.
    EXPECT_EQ(block.defaultPinEntered, 1);
    EXPECT_TRUE(pinFieldsZero(block));
    EXPECT_EQ(keys.calls(), std::vector<std::string> { "QuillT_Login slot=3 user=2 length=8" });
    EXPECT_EQ(lastShown(), "indicator\tuse=check\tslot=3\tuser=2\tresult=0x00000000");
}

TEST_F(DialogPinpad, RealPinDialogCancelCallsNoToken)
{
    keys.plug(kSlot, VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
    std::uint32_t chinese = 0;
    ASSERT_EQ(param(&chinese, 0), 0u);
    // The text is typed before Cancel to show that a cancel drops it and calls no token.
    User user([](HWND dialog) {
        HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"52525252"));
        // The Cancel caption is the Chinese one. If no such button exists, the click goes to a
        // null window, and the User closes the dialog instead, which sets leftOpen().
        SendMessageW(button(dialog, L"取消"), BM_CLICK, 0, 0);
        closes(dialog);
    });

    auto block = makeBlock<PadParam>(PadUseCheckPin);
    const std::uint32_t result = runPad(block, pad_key::Numeric);
    user.finish();
    ASSERT_TRUE(user.found());
    EXPECT_FALSE(user.leftOpen()) << "the Chinese Cancel button was not found";
    EXPECT_EQ(result, token::kUserCancelled);
    EXPECT_TRUE(pinFieldsZero(block));
    EXPECT_TRUE(keys.calls().empty());
}

TEST_F(DialogPinpad, RealConfirmationAnsweredYesOrNo)
{
    setLanguage(1033);
    // A new User per answer, because each thread serves exactly one dialog.
    for (const wchar_t* answer : { L"Yes", L"No" }) {
        SCOPED_TRACE(vkey::narrow(answer));
        std::wstring caption;
        User user([&](HWND dialog) {
            caption = textOf(dialog);
            SendMessageW(button(dialog, answer), BM_CLICK, 0, 0);
            closes(dialog);
        });
        MessageRecord record { L"Delete certificate", L"Delete the certificate of Alice?", 1 };
        // Dialog 8 with the record's last field at 1 asks Yes or No; No gives kPadCancelled.
        const std::uint32_t result = showDialog(8, &record);
        user.finish();
        ASSERT_TRUE(user.found());
        EXPECT_FALSE(user.leftOpen());
        EXPECT_EQ(caption, L"Delete certificate");
        EXPECT_EQ(result, std::wstring(answer) == L"Yes" ? 0u : kPadCancelled);
    }
}

namespace {

// The texts of a dialog's static controls, joined by line ends.
std::wstring staticTexts(HWND dialog)
{
    // Walks the Static children in order by passing the previous child to FindWindowExW. Empty
    // texts are skipped, so "A", "", "B" gives "A\nB".
    std::wstring texts;
    for (HWND child = FindWindowExW(dialog, nullptr, L"Static", nullptr); child;
         child = FindWindowExW(dialog, child, L"Static", nullptr))
        if (const std::wstring text = textOf(child); !text.empty())
            texts += (texts.empty() ? L"" : L"\n") + text;
    return texts;
}

} // namespace

TEST_F(DialogPinpad, RealWrongPinIsToldWithTheTriesLeftThenReturned)
{
    keys.plug(kSlot, VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
    setLanguage(1033);
    std::wstring caption, message;
    bool noticeClosed = false;
    User user([&](HWND dialog) {
        SendMessageW(FindWindowExW(dialog, nullptr, L"Edit", nullptr), WM_SETTEXT, 0,
            reinterpret_cast<LPARAM>(L"11111111"));
        SendMessageW(button(dialog, L"OK"), BM_CLICK, 0, 0);
        // If the PIN dialog stays open, the User's WM_CLOSE ends it, and caption and message stay
        // empty.
        if (!closes(dialog))
            return;
        // The notice is a second dialog that appears only after the PIN dialog closed, so it is
        // waited for anew.
        HWND notice = waitForDialog();
        if (!notice)
            return;
        caption = textOf(notice);
        message = staticTexts(notice);
        SendMessageW(button(notice, L"OK"), BM_CLICK, 0, 0);
        noticeClosed = closes(notice);
    });

    auto block = makeBlock<PadParam>(PadUseCheckPin);
    const std::uint32_t result = runPad(block);
    user.finish();
    ASSERT_TRUE(user.found());
    EXPECT_EQ(caption, L"Verify U-shield PIN");
    EXPECT_EQ(message, L"Wrong PIN. Tries left: 5.");
    EXPECT_TRUE(noticeClosed) << "the message waits for its OK";
    EXPECT_EQ(result, 0xE0110015u) << "the token's result once the message is closed";
    // One wrong try takes the key from 6 tries to 5.
    EXPECT_EQ(keys.read(kSlot).tries, 5);
}

TEST_F(DialogPinpad, RealLockedKeyIsToldInsteadOfAskingForThePin)
{
    auto key = VirtualKeys::makeKey("PLW0000000000001", "QT000001");
    // With no tries left, the library shows a notice without a PIN field.
    key.tries = 0;
    keys.plug(kSlot, key);
    std::uint32_t chinese = 0;
    ASSERT_EQ(param(&chinese, 0), 0u);
    std::wstring caption, message;
    bool hasEdit = true;
    User user([&](HWND dialog) {
        caption = textOf(dialog);
        message = staticTexts(dialog);
        hasEdit = FindWindowExW(dialog, nullptr, L"Edit", nullptr) != nullptr;
        // The OK caption in Chinese is needed to find the button.
        SendMessageW(button(dialog, L"确定"), BM_CLICK, 0, 0);
        closes(dialog);
    });

    auto block = makeBlock<PadParam>(PadUseChangePin);
    const std::uint32_t result = runPad(block);
    user.finish();
    ASSERT_TRUE(user.found());
    EXPECT_FALSE(user.leftOpen());
    EXPECT_FALSE(hasEdit) << "no PIN is asked for";
    EXPECT_EQ(caption, L"修改U盾口令");
    EXPECT_EQ(message, L"U盾已被锁定，不能再验证口令，请与银行联系。");
    EXPECT_EQ(result, token::kWrongPinBase);
    EXPECT_TRUE(keys.calls().empty()) << "the token is not called";
}

// In Arabic the PIN entry and the small dialogs are laid out from the right: the caption
// of the PIN field stands right of the field, OK right of Cancel (Yes right of No).
TEST_F(DialogPinpad, RealDialogsInArabicAreMirrored)
{
    keys.plug(kSlot, VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
    setLanguage(1025);
    const auto text = [&](const wchar_t* key) {
        wchar_t buffer[256] = {};
        getText(L"PINPAD", key, buffer, 256);
        return std::wstring(buffer);
    };
    const auto mirrored = [](HWND window) {
        // True when the window has the WS_EX_LAYOUTRTL extended style.
        return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    };
    // Compares screen rectangles: a must end at or before b's left edge, so touching windows count
    // as left.
    const auto leftOf = [](HWND a, HWND b) {
        RECT ra {}, rb {};
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.right <= rb.left;
    };
    // The Arabic texts begin with U+202B, so captions are looked up through text() rather than
    // written out.
    ASSERT_EQ(text(L"PAD_CANCEL"), L"\u202B" L"إلغاء") << "the Arabic file";

    std::wstring title;
    bool dialogMirrored = false, fieldLeftOfCaption = false, cancelLeftOfOk = false;
    User pinUser([&](HWND dialog) {
        title = textOf(dialog);
        dialogMirrored = mirrored(dialog);
        HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        // The caption of the PIN field is found by its exact text from the language file.
        HWND caption = FindWindowExW(dialog, nullptr, L"Static", text(L"PAD_PIN").c_str());
        HWND ok = button(dialog, text(L"PAD_OK").c_str());
        HWND cancel = button(dialog, text(L"PAD_CANCEL").c_str());
        fieldLeftOfCaption = edit && caption && leftOf(edit, caption);
        cancelLeftOfOk = ok && cancel && leftOf(cancel, ok);
        // Cancel ends the run with kUserCancelled and without calling the token.
        SendMessageW(cancel, BM_CLICK, 0, 0);
        closes(dialog);
    });
    auto block = makeBlock<PadParam>(PadUseCheckPin);
    EXPECT_EQ(runPad(block), token::kUserCancelled);
    pinUser.finish();
    ASSERT_TRUE(pinUser.found());
    EXPECT_FALSE(pinUser.leftOpen());
    EXPECT_EQ(title, text(L"PAD_TITLE_VERIFY"));
    EXPECT_TRUE(dialogMirrored);
    EXPECT_TRUE(fieldLeftOfCaption);
    EXPECT_TRUE(cancelLeftOfOk);

    bool messageMirrored = false, noLeftOfYes = false;
    // A second User serves the Yes/No message, which runs after the first User has finished.
    User messageUser([&](HWND dialog) {
        messageMirrored = mirrored(dialog);
        HWND yes = button(dialog, text(L"PAD_YES").c_str());
        HWND no = button(dialog, text(L"PAD_NO").c_str());
        noLeftOfYes = yes && no && leftOf(no, yes);
        SendMessageW(no, BM_CLICK, 0, 0);
        closes(dialog);
    });
    MessageRecord record { L"حذف الشهادة", L"هل تريد حذف الشهادة؟", 1 };
    EXPECT_EQ(showDialog(8, &record), kPadCancelled);
    messageUser.finish();
    ASSERT_TRUE(messageUser.found());
    EXPECT_TRUE(messageMirrored);
    EXPECT_TRUE(noLeftOfYes);
}
