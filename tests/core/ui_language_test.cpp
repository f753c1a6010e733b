// Which language is in force and where its texts come from.
#include "language_file.h"
#include "registry.h"
#include "ui_language.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace z7;
using test::writeIni;

namespace {

// A private installation folder, the product's registry values saved and restored.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both product keys must open. Both language choices are cleared and the installation path
        // points at the private folder, so each test starts with no language set.
        CreateDirectoryW((folder + L"\\langs").c_str(), nullptr);
        ASSERT_TRUE(user && machine);
        settings.setUserLanguage(std::nullopt);
        settings.setMachineLanguage(std::nullopt);
        settings.setInstallPath(folder);
    }

    std::optional<std::uint32_t> userLanguage() { return settings.userLanguage(); }

    void writeList()
    {
        // Three entries; the third has id 0. ToolTableFromTheListFile expects only two, so an
        // entry with id 0 is left out of the table.
        writeIni(languageListPath(folder),
            L"[LangName]\r\nLangName00=简体中文\r\nLangName01=English\r\nLangName02=Broken\r\n"
            L"[LangID]\r\nLangID00=2052\r\nLangID01=1033\r\nLangID02=0\r\n");
    }

    // folder refers into installation, and members are initialised in declaration order, so
    // installation must be declared first.
    test::TempFolder installation { L"z7lang-" };
    const std::wstring& folder = installation.path();
    test::SavedProductSettings settings;
    unique_hkey user = openOrCreateKey(HKEY_CURRENT_USER, kProductKey, KEY_ALL_ACCESS);
    unique_hkey machine = openOrCreateKey(HKEY_LOCAL_MACHINE, kProductKey, KEY_ALL_ACCESS);
    // A text binding whose library does not load, so every text read through it is empty.
    PadTextBinding noTexts { L"Z7Pinpad_Missing.dll" };
};

} // namespace

TEST_F(LanguageTest, SettlingFallsBackFromUserToMachineToEnglish)
{
    // With neither value set, settling falls to 1033 and writes it for the user.
    EXPECT_EQ(settleLanguageId(), 1033u);
    EXPECT_EQ(userLanguage(), 1033u) << "recorded for the user";

    RegDeleteValueW(user.get(), L"LangId");
    writeDword(machine.get(), L"LangId", 2052);
    // After the user's value is deleted, the machine's 2052 is taken and copied to the user.
    EXPECT_EQ(settleLanguageId(), 2052u);
    EXPECT_EQ(userLanguage(), 2052u);

    writeDword(user.get(), L"LangId", 1041);
    // A user value takes precedence over the machine's.
    EXPECT_EQ(settleLanguageId(), 1041u);

    const wchar_t text[] = L"1033";
    RegSetValueExW(
        user.get(), L"LangId", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    // The REG_SZ text "1033" is not read as a number, so settling falls back to the machine's
    // 2052.
    EXPECT_EQ(settleLanguageId(), 2052u) << "a value of the wrong type counts as absent";
}

TEST_F(LanguageTest, ToolTableFromTheListFile)
{
    writeList();
    writeDword(user.get(), L"LangId", 1033);
    ToolLanguage language(noTexts);
    EXPECT_EQ(language.settle(), 1033u);
    // The entry "Broken" with id 0 is skipped. Index 1 is English, the language in force.
    ASSERT_EQ(language.table().entries().size(), 2u);
    EXPECT_EQ(language.table().entries()[0].name, L"简体中文");
    EXPECT_EQ(language.table().selected(), 1u);

    // Index 1 is the entry already selected, so change answers false. Index 0 switches to 2052,
    // records it for the user, and the next settle reflects it.
    EXPECT_FALSE(language.change(1));
    ASSERT_TRUE(language.change(0));
    EXPECT_EQ(userLanguage(), 2052u);
    EXPECT_EQ(language.settle(), 2052u);
    EXPECT_EQ(language.table().selected(), 0u);
    EXPECT_TRUE(language.text(L"STR_ID_SUCCESS").empty()) << "no text library: empty texts";
}

TEST_F(LanguageTest, ToolTextsComeFromThePinpadInTheLanguageInForce)
{
    writeList();
    writeDword(user.get(), L"LangId", 2052);
    PadTextBinding texts;
    // Texts come from the default pad text binding, in whichever language is in force; a key it
    // lacks yields an empty string.
    ToolLanguage language(texts);
    ASSERT_EQ(language.settle(), 2052u);
    EXPECT_EQ(language.text(L"STR_ID_SUCCESS"), L"成功");
    ASSERT_TRUE(language.change(1));
    EXPECT_EQ(language.text(L"STR_ID_SUCCESS"), L"succeeded");
    EXPECT_EQ(language.text(L"NO_SUCH_KEY"), L"");

    HWND window = CreateWindowExW(
        0, L"STATIC", L"template", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A child control with id 2 and a Chinese caption. In English, applyDialog for
    // IDD_QUILLTOOLS_DIALOG recaptions it "Exit".
    HWND child = CreateWindowExW(0, L"BUTTON", L"退出", WS_CHILD, 0, 0, 5, 5, window,
        reinterpret_cast<HMENU>(2), nullptr, nullptr);
    language.applyDialog(L"IDD_QUILLTOOLS_DIALOG", window);
    wchar_t caption[64];
    GetWindowTextW(child, caption, 64);
    EXPECT_STREQ(caption, L"Exit");
    DestroyWindow(window);
}

TEST_F(LanguageTest, GarbageListEntriesAreSkipped)
{
    // Skipped: entry 00 has a non-numeric id, and entry 05 has a control-character name and id -7.
    // Only English remains.
    writeIni(languageListPath(folder),
        L"[LangName]\r\nLangName00=Klingon\r\nLangName01=English\r\nLangName05=\x01\x02\r\n"
        L"[LangID]\r\nLangID00=abc\r\nLangID01=1033\r\nLangID05=-7\r\n");
    ToolLanguage language(noTexts);
    EXPECT_EQ(language.settle(), 1033u);
    ASSERT_EQ(language.table().entries().size(), 1u);
    EXPECT_EQ(language.table().entries()[0].name, L"English");

    // A file of 3000 repeated bytes is no valid list, so settling answers 0.
    ASSERT_TRUE(vkey::writeFileAtomically(languageListPath(folder), std::string(3000, '\xC3')));
    EXPECT_EQ(language.settle(), 0u) << "an unreadable list offers nothing";
}

// Names anywhere among the forty keys, in any letter case, quoted, beside keys of other
// names, come out as reading each of the forty keys gives them.
TEST_F(LanguageTest, ListNamesAreReadAsKeyByKey)
{
    std::wstring names = L"[LangName]\r\nlangname07=\"Deutsch\"\r\nLangName00 = English \r\n"
                         L"Other=x\r\nLangName40=Beyond\r\nLangName00=Second copy\r\n";
    // 600 filler keys of about fifty characters each push the list's key names past the reader's
    // first buffer, so the reader must grow it.
    for (int i = 0; i < 600; ++i) // more key names than the first buffer holds
        names += L"Filler" + std::to_wstring(i) + L"=" + std::wstring(40, L'f') + L"\r\n";
    names += L"LANGNAME39=Last\r\n[LangID]\r\nLangID00=1033\r\nLangID07=1031\r\nLangID39=1046\r\n"
             L"LangID40=1040\r\n";
    writeIni(languageListPath(folder), names);
    writeDword(user.get(), L"LangId", 1046);

    ToolLanguage language(noTexts);
    EXPECT_EQ(language.settle(), 1046u);
    const std::wstring list = languageListPath(folder);
    std::vector<LanguageEntry> expected;
    // The expected table is built by asking for each of the forty keys in turn. LangName40 lies
    // outside them, and the assertion below requires exactly three entries.
    for (std::size_t i = 0; i < 40; ++i) {
        wchar_t name[100] = {};
        GetPrivateProfileStringW(
            L"LangName", languageListKey(L"LangName", i).c_str(), L"", name, 100, list.c_str());
        if (*name)
            expected.push_back({ name,
                GetPrivateProfileIntW(
                    L"LangID", languageListKey(L"LangID", i).c_str(), 0, list.c_str()) });
    }
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(language.table().entries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(language.table().entries()[i].name, expected[i].name) << i;
        EXPECT_EQ(language.table().entries()[i].id, expected[i].id) << i;
    }
    // Index 2 is the entry for LANGNAME39, whose id 1046 is the user's language.
    EXPECT_EQ(language.table().selected(), 2u);
}

TEST_F(LanguageTest, UnreadableListLeavesNoLanguageAndTheUsersChoiceAlone)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        { "no list file", [] {} },
        { "installation path over 256 bytes",
            [&] {
                writeList();
                // The folder plus 130 more characters is longer than 256 bytes, so the
                // installation path is not read.
                settings.setInstallPath(folder + L"\\" + std::wstring(130, L'x'));
            } },
        { "list without entries",
            [&] { writeIni(languageListPath(folder), L"[LangName]\r\n[LangID]\r\n"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setInstallPath(folder);
        DeleteFileW(languageListPath(folder).c_str());
        writeDword(user.get(), L"LangId", 1041);
        c.arrange();
        // Each case settles twice. The user's 1041 must survive both, so a list that can't be read
        // never overwrites the user's choice.
        for (int start = 0; start < 2; ++start) {
            ToolLanguage language(noTexts);
            EXPECT_EQ(language.settle(), 0u);
            EXPECT_TRUE(language.table().entries().empty());
            EXPECT_EQ(userLanguage(), 1041u) << "start " << start;
        }
    }

    // Once the list is back, the user's language is the one in force again.
    settings.setInstallPath(folder);
    writeList();
    writeDword(user.get(), L"LangId", 2052);
    ToolLanguage language(noTexts);
    EXPECT_EQ(language.settle(), 2052u);
}

TEST_F(LanguageTest, WebControlTextsFromThePerLanguageFile)
{
    // Each language has its own text file, found by languageTextPath from the installation folder
    // and the language id.
    writeIni(languageTextPath(folder, 2052), L"[TEXT]\r\nOK=确定\r\nPinBlocked=口令已锁定\r\n");
    writeIni(languageTextPath(folder, 0), L"[TEXT]\r\nOK=zero\r\n");
    EXPECT_EQ(webControlText(2052, L"TEXT", L"OK"), L"确定");
    EXPECT_EQ(webControlText(0, L"TEXT", L"OK"), L"zero") << "language 0 reads 0.ini";
    EXPECT_EQ(webControlText(1033, L"TEXT", L"OK"), L"") << "missing file";
    EXPECT_EQ(webControlText(2052, L"TEXT", L"Missing"), L"");
    // A size of 3 yields only the first two characters.
    EXPECT_EQ(webControlText(2052, L"TEXT", L"PinBlocked", 3), L"口令") << "at most the size given";

    // 200 wide characters are 400 bytes, over the 256-byte limit, so installPath answers empty.
    writeString(machine.get(), L"InstallPath", std::wstring(200, L'x'));
    EXPECT_EQ(installPath(), L"") << "an installation path over 256 bytes is not read";
}
