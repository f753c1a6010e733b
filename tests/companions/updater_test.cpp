// The updater stand-in: silent in scripted mode, otherwise a dialog in the user's language.
#include "child_process.h"
#include "process_windows.h"
#include "updater_resource.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace z7;

namespace {

// The per-user product key under which UserLanguage sets or removes LangId.
constexpr wchar_t kProductKey[] = L"Software\\Korvanet\\193Z7_PLW";

// Sets (or removes) the user's "LangId" for one test and puts the old value back.
class UserLanguage {
public:
    // Creates or opens the key and keeps any existing LangId, but only a REG_DWORD value. If the
    // value is absent or of another type, previous_ stays empty and the destructor deletes LangId
    // instead of restoring it.
    explicit UserLanguage(std::optional<DWORD> language)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0,
            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key_.put(), nullptr);
        DWORD type = 0, value = 0, size = sizeof value;
        if (RegQueryValueExW(
                key_.get(), L"LangId", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size)
                == ERROR_SUCCESS
            && type == REG_DWORD)
            previous_ = value;
        set(language);
    }
    ~UserLanguage() { set(previous_); }
    UserLanguage(const UserLanguage&) = delete;
    UserLanguage& operator=(const UserLanguage&) = delete;

private:
    // An empty language removes the value instead of writing one.
    void set(std::optional<DWORD> language)
    {
        if (language)
            RegSetValueExW(key_.get(), L"LangId", 0, REG_DWORD,
                reinterpret_cast<const BYTE*>(&*language), sizeof(DWORD));
        else
            RegDeleteValueW(key_.get(), L"LangId");
    }

    unique_hkey key_;
    std::optional<DWORD> previous_;
};

// Returns at most 255 characters. The array is zeroed, so a failed call returns an empty string.
std::wstring textOf(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, ARRAYSIZE(text));
    return text;
}

// The text of the tool's button that starts the updater, in that language.
std::wstring toolButtonText(DWORD language)
{
    // Language files are named by the decimal language id, for example 2052 becomes
    // langs\2052.ini. A missing file or key gives an empty string.
    const std::wstring file
        = test::binFolder() + L"\\langs\\" + std::to_wstring(language) + L".ini";
    wchar_t text[256] = {};
    GetPrivateProfileStringW(L"IDD_DIALOG_USHIELD", L"1012", L"", text, 256, file.c_str());
    return text;
}

} // namespace

TEST(Updater, InScriptedModeLogsTheStateAndShowsNothing)
{
    test::VirtualKeys keys;
    // An empty answer queue still puts the updater in scripted mode. It then records one state
    // line and shows no dialog.
    keys.queueAnswers({});
    const auto finished = test::runProgram(L"Z7Update_PLW.exe", L"");
    EXPECT_EQ(finished.exitCode, 0u);
    EXPECT_EQ(keys.shown(), std::vector<std::string> { "updater\tstate=current" });
}

TEST(Updater, SaysTheInstallationIsCurrentInTheUsersLanguage)
{
    struct Case {
        std::optional<DWORD> language;
        const wchar_t* title;
        const wchar_t* message;
        const wchar_t* ok;
    };
    const wchar_t* english = L"Your U-shield software is up to date. No update is needed.";
    // No LangId and LangId 0 both give English. 1046 also gives English because no file exists for
    // it.
    const Case cases[] = {
        { std::nullopt, L"Online Update", english, L"OK" }, // no LangId: 1033
        { 0, L"Online Update", english, L"OK" },
        { 2052, L"在线升级", L"您的U盾软件已是最新版本，无需更新。", L"确定" },
        { 1046, L"Online Update", english, L"OK" }, // no language file: English
    };
    test::VirtualKeys keys; // no answers.txt: not scripted
    for (const auto& c : cases) {
        // A trace of -1 marks the case where LangId is removed.
        SCOPED_TRACE(c.language ? static_cast<int>(*c.language) : -1);
        UserLanguage language(c.language);
        test::ChildProcess updater(L"Z7Update_PLW.exe", L"");
        ASSERT_TRUE(updater.started());
        HWND dialog = nullptr;
        // Polls every 20 ms up to 500 times, which is about 10 seconds. The loop stops early if
        // the updater exits.
        for (int i = 0; i < 500 && !dialog && !updater.wait(0); ++i) {
            Sleep(20);
            dialog = test::visibleDialogOf(updater.id());
        }
        ASSERT_TRUE(dialog) << "no dialog shown";
        EXPECT_EQ(textOf(dialog), c.title);
        // Every case except 2052 shows English, so it is checked against the 1033 file's button
        // text, compared without regard to case.
        const std::wstring button = toolButtonText(c.language == 2052u ? 2052 : 1033);
        EXPECT_EQ(CompareStringOrdinal(c.title, -1, button.c_str(), -1, TRUE), CSTR_EQUAL)
            << "the title names the tool's button " << vkey::narrow(button);
        EXPECT_EQ(textOf(GetDlgItem(dialog, IDC_UPDATE_MESSAGE)), c.message);
        EXPECT_EQ(textOf(GetDlgItem(dialog, IDOK)), c.ok);

        // Clicking OK through a posted command must end the updater with exit code 0 within 10
        // seconds.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(updater.wait(10000), 0u) << "OK ends the updater";
    }
    // The updater is not scripted here, so nothing may have been recorded as shown.
    EXPECT_TRUE(keys.shown().empty());
}
