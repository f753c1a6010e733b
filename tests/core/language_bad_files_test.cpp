// Language files in langs\ that are not what the installation ships: the tool's list
// and the web control's text files as a folder, as binary bytes, cut in the middle of a
// character, megabytes long, with names and texts longer than their buffers. What can
// be read is used, the rest counts as missing, and the user's choice stays as it was.
#include "language_file.h"
#include "registry.h"
#include "ui_language.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace z7;

namespace {

// Repeats one comment line until at least `chars` characters are reached, overshooting by under
// one line. With 4u << 20 that is 4194304 UTF-16 units, 8 MiB once encoded.
std::wstring commentLines(std::size_t chars)
{
    std::wstring lines;
    while (lines.size() < chars)
        lines += L"; a line the installation never wrote\r\n";
    return lines;
}

// A well-formed list with two entries, 2052 first and 1033 second.
const std::wstring kList = L"[LangName]\r\nLangName00=简体中文\r\nLangName01=English\r\n"
                           L"[LangID]\r\nLangID00=2052\r\nLangID01=1033\r\n";

class LanguageBadFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets an empty langs folder in its own temporary installation, and the settings
        // point the product at it.
        CreateDirectoryW((folder + L"\\langs").c_str(), nullptr);
        settings.setMachineLanguage(std::nullopt);
        settings.setInstallPath(folder);
    }

    // Puts `bytes` at `path`; nullopt makes a folder there.
    static void put(const std::wstring& path, const std::optional<std::string>& bytes)
    {
        // The previous case may have left a folder or a file at the path. Each removal simply
        // fails on the other kind, and an empty folder is all put ever creates.
        RemoveDirectoryW(path.c_str());
        DeleteFileW(path.c_str());
        // An ASSERT here only returns from put; the calling case still runs on.
        if (bytes)
            ASSERT_TRUE(vkey::writeFileAtomically(path, *bytes));
        else
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    }

    test::TempFolder installation { L"z7langbad-" };
    // A reference into installation; it is valid only because installation is declared, and so
    // constructed, first.
    const std::wstring& folder = installation.path();
    test::SavedProductSettings settings;
    // Bound to a PIN pad module that does not exist, so the tool gets no texts from it.
    PadTextBinding noTexts { L"Z7Pinpad_Missing.dll" };
};

TEST_F(LanguageBadFiles, TheToolsListOffersWhatCanBeReadAndNothingElse)
{
    // Builds entries 00 to 40, 41 in all, named L00 to L40 with IDs 3000 to 3040.
    std::wstring fortyOne = L"[LangName]\r\n";
    std::wstring ids = L"[LangID]\r\n";
    for (int i = 0; i <= 40; ++i) {
        // Two digits plus the terminating zero.
        wchar_t number[3];
        swprintf(number, 3, L"%02d", i);
        fortyOne += L"LangName" + std::wstring(number) + L"=L" + number + L"\r\n";
        ids += L"LangID" + std::wstring(number) + L"=" + std::to_wstring(3000 + i) + L"\r\n";
    }
    // The full encoded list. Dropping its last byte below leaves half a UTF-16 unit at the end.
    const std::string cut = test::utf16Ini(kList);
    const struct {
        const char* name;
        std::optional<std::string> list; // nullopt: a folder
        std::vector<std::wstring> names; // the entries offered, in order
        // The language settle() must put in force; 0 when the list offers nothing.
        std::uint32_t inForce;
    } cases[] = {
        { "a folder", std::nullopt, {}, 0 },
        { "binary bytes", std::string("\xFF\xFE\x00\xD8[\x00\x01\x02", 8), {}, 0 },
        { "8 MiB of lines before the sections", test::utf16Ini(commentLines(4u << 20) + kList),
            { L"简体中文", L"English" }, 1033 },
        { "cut in the middle of a character", cut.substr(0, cut.size() - 1),
            { L"简体中文", L"English" }, 1033 },
        { "a name longer than its buffer",
            test::utf16Ini(L"[LangName]\r\nLangName00=" + std::wstring(300, L'n')
                + L"\r\n[LangID]\r\nLangID00=1033\r\n"),
            { std::wstring(99, L'n') }, 1033 },
        { "identifiers that are no numbers",
            test::utf16Ini(
                L"[LangName]\r\nLangName00=Letters\r\nLangName01=Tail\r\nLangName02=Negative\r\n"
                L"[LangID]\r\nLangID00=abc\r\nLangID01=1033abc\r\nLangID02=-5\r\n"),
            { L"Tail" }, 1033 },
        { "41 entries", test::utf16Ini(fortyOne + ids), {}, 3000 },
    };
    // Example: "identifiers that are no numbers" keeps only the entry whose ID begins with digits
    // ("1033abc"). "abc" and "-5" drop their entries, so only Tail is offered and 1033 stays in
    // force.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The user's choice is reset to 1033 before every case, so the check at the end sees only
        // this case's effect.
        settings.setUserLanguage(1033);
        put(languageListPath(folder), c.list);
        ToolLanguage language(noTexts);
        EXPECT_EQ(language.settle(), c.inForce);
        std::vector<std::wstring> names;
        for (const auto& entry : language.table().entries())
            names.push_back(entry.name);
        if (std::string(c.name) == "41 entries") {
            // With the last offered entry being L39, the entries read are L00 through L39.
            ASSERT_EQ(names.size(), kMaxLanguages) << "the 41st is not read";
            EXPECT_EQ(names.back(), L"L39");
        } else {
            EXPECT_EQ(names, c.names);
        }
        // A list that puts a language in force stores it as the user's choice; 3000 for 41
        // entries, where 1033 is not offered.
        EXPECT_EQ(settings.userLanguage(), c.inForce ? c.inForce : 1033u)
            << "a list that offers nothing leaves the user's choice alone";
    }
}

TEST_F(LanguageBadFiles, TheWebControlsTextsAreWhatCanBeReadAndEmptyOtherwise)
{
    // PinBlocked is 300 characters, and the reader must return it cut to 255.
    const std::wstring texts
        = L"[TEXT]\r\nOK=确定\r\nPinBlocked=" + std::wstring(300, L'b') + L"\r\n";
    const std::string cut = test::utf16Ini(texts);
    const struct {
        const char* name;
        std::optional<std::string> file; // nullopt: a folder
        std::wstring ok;
        std::wstring blocked;
    } cases[] = {
        { "a folder", std::nullopt, L"", L"" },
        { "binary bytes", std::string("\xFF\xFE\x00\xDC[TEXT]\x00\x01", 12), L"", L"" },
        { "8 MiB of lines before the section", test::utf16Ini(commentLines(4u << 20) + texts),
            L"确定", std::wstring(255, L'b') },
        { "cut in the middle of a character", cut.substr(0, cut.size() - 1), L"确定",
            std::wstring(255, L'b') },
        { "empty", std::string(), L"", L"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the text file of language 2052; an empty result stands for text that
        // cannot be read.
        put(languageTextPath(folder, 2052), c.file);
        EXPECT_EQ(webControlText(2052, L"TEXT", L"OK"), c.ok);
        EXPECT_EQ(webControlText(2052, L"TEXT", L"PinBlocked"), c.blocked) << "cut to its buffer";
    }
}

} // namespace
