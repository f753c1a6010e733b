// The shipped language files: every language of the key's table has a file that the INI
// reader reads as written, holds every text the suite reads and the same keys as the
// English file (so no text is missing in one language only), and carries a placeholder
// only where the code fills one. The list file offers the languages in table order.
#include "shipped_languages.h"
#include "text_direction.h"
#include "text_keys.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

using namespace z7;
using test::kShippedLanguages;

namespace {

using Section = std::map<std::wstring, std::wstring>;
using Ini = std::map<std::wstring, Section>;

// Files are looked up in langs beside the running test executable. The path is cut after its last
// backslash to drop the executable's own name.
std::wstring shippedFile(const std::wstring& name)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\')) + L"\\langs\\" + name;
}

// For example, 1033 gives langs\1033.ini.
std::wstring textFile(std::uint32_t language)
{
    return shippedFile(std::to_wstring(language) + L".ini");
}

std::string nameOf(std::uint32_t language) { return std::to_string(language) + ".ini"; }

// Section name -> (key -> text), read through the system's INI functions.
Ini readIni(const std::wstring& path)
{
    // The names come back as zero-terminated strings followed by one more zero. Resizing to the
    // returned count keeps the string's own terminator, so the walk below stops at the empty name.
    Ini sections;
    std::wstring names(65536, L'\0');
    names.resize(GetPrivateProfileSectionNamesW(
        names.data(), static_cast<DWORD>(names.size()), path.c_str()));
    for (const wchar_t* section = names.c_str(); *section; section += wcslen(section) + 1) {
        std::wstring entries(65536, L'\0');
        entries.resize(GetPrivateProfileSectionW(
            section, entries.data(), static_cast<DWORD>(entries.size()), path.c_str()));
        // Creates the section even if it holds no keys, so empty sections still count.
        auto& keys = sections[section];
        for (const wchar_t* entry = entries.c_str(); *entry; entry += wcslen(entry) + 1) {
            const std::wstring line(entry);
            // Splits at the first '=' only, so a text may itself contain '='. Lines without '='
            // are skipped, and a repeated key keeps its last text here.
            const auto eq = line.find(L'=');
            if (eq != std::wstring::npos)
                keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return sections;
}

// The file's own bytes.
std::string rawBytes(const std::wstring& path)
{
    // Binary mode, so CR LF pairs reach the parser untranslated.
    std::ifstream in(path.c_str(), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// What a file says, decoded by hand: a UTF-16LE text after its byte-order mark, lines
// ended by CR LF, each blank, a comment, a section header or key=text. A fault of form
// fails the running test.
Ini parseRaw(const std::string& bytes, const std::string& name)
{
    Ini sections;
    // Without the mark nothing is parsed, and the empty result fails the check in readsBack.
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) {
        ADD_FAILURE() << name << ": no UTF-16LE byte-order mark";
        return sections;
    }
    if (bytes.size() % 2 != 0)
        ADD_FAILURE() << name << ": odd byte count";
    std::wstring text;
    // Little-endian units: bytes 0x41 0x00 give L'A'. An odd trailing byte is left out by the loop
    // condition.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));

    std::wstring section;
    std::size_t start = 0;
    // Counts every line from 1, blank and comment lines included, so a message names the line as
    // it sits in the file.
    int number = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            ADD_FAILURE() << name << ": last line without CR LF";
            break;
        }
        const std::wstring line = text.substr(start, end - start);
        start = end + 2;
        ++number;
        const std::string where = name + " line " + std::to_string(number);
        if (line.empty() || line[0] == L';')
            continue;
        // Catches a lone CR or LF inside a line, which the CR LF split above does not separate.
        EXPECT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos) << where << ": stray line end";
        if (line.front() == L'[') {
            EXPECT_EQ(line.back(), L']') << where;
            section = line.substr(1, line.size() - 2);
            EXPECT_EQ(sections.count(section), 0u) << where << ": section repeated";
            // Registers the section even when it stays empty, so repeats are caught.
            sections[section];
            continue;
        }
        const auto eq = line.find(L'=');
        // eq == 0 is an empty key; an empty section means a key line came before any header.
        if (eq == std::wstring::npos || eq == 0 || section.empty()) {
            ADD_FAILURE() << where << ": neither a section nor key=text";
            continue;
        }
        const std::wstring key = line.substr(0, eq);
        EXPECT_EQ(sections[section].count(key), 0u)
            << where << ": " << vkey::narrow(key) << " repeated (the reader takes the first)";
        // emplace keeps the first text of a repeated key, as the message above says the reader
        // does.
        sections[section].emplace(key, line.substr(eq + 1));
    }
    return sections;
}

// Every "%" of a text with the character after it, in order ("%s%d").
std::wstring placeholders(const std::wstring& text)
{
    // Steps two past each '%', so "%%" counts as one pair and its second '%' is not read again.
    // "%d of %s" gives "%d%s", and a '%' at the very end gives just "%".
    std::wstring found;
    for (std::size_t at = text.find(L'%'); at != std::wstring::npos; at = text.find(L'%', at + 2))
        found += text.substr(at, 2);
    return found;
}

// The texts the code formats, and what it fills into them, in order.
const std::map<std::pair<std::wstring, std::wstring>, std::wstring>& formattedTexts()
{
    // Keyed by (section, key). Any text not listed must contain no '%' at all.
    static const std::map<std::pair<std::wstring, std::wstring>, std::wstring> texts = {
        { { L"COMMON_INFO", text_key::kDeleteWarning }, L"%s" },
        { { L"COMMON_INFO", text_key::kVersion }, L"%s" },
        { { L"TEXT", text_key::kPinRemainTimes }, L"%d" },
        { { L"TEXT", L"DISP_INVALID_PIN_INPUT" }, L"%s" },
        { { L"TEXT", L"DISP_INVALID_OLD_PIN_INPUT" }, L"%s" },
        { { L"TEXT", L"DISP_INVALID_NEW_PIN1_INPUT" }, L"%s" },
        { { L"TEXT", L"DISP_INVALID_NEW_PIN2_INPUT" }, L"%s" },
        { { L"PINPAD", L"PAD_LENGTH_HINT" }, L"%d%d" },
        { { L"PINPAD", L"PAD_WRONG_PIN" }, L"%d" },
    };
    return texts;
}

} // namespace

TEST(LanguageFiles, EveryLanguageIsUtf16AndReadsBackAsWritten)
{
    const auto readsBack = [](const std::wstring& path, const std::string& name) {
        const Ini written = parseRaw(rawBytes(path), name);
        ASSERT_FALSE(written.empty()) << name;
        for (const auto& [section, keys] : written) {
            for (const auto& [key, text] : keys) {
                // 1024 units; a longer text would come back cut and fail the comparison.
                wchar_t read[1024] = {};
                GetPrivateProfileStringW(
                    section.c_str(), key.c_str(), L"", read, 1024, path.c_str());
                EXPECT_EQ(vkey::narrow(read), vkey::narrow(text))
                    << name << " " << vkey::narrow(section) << " " << vkey::narrow(key);
            }
        }
    };
    for (const auto& language : kShippedLanguages)
        readsBack(textFile(language.id), nameOf(language.id));
    // The language list file must pass the same check as the text files.
    readsBack(shippedFile(L"QMXLang_PLW.ini"), "QMXLang_PLW.ini");
}

TEST(LanguageFiles, EveryLanguageHoldsEveryTextTheSuiteReads)
{
    for (const auto& language : kShippedLanguages) {
        const auto ini = readIni(textFile(language.id));
        const std::string name = nameOf(language.id);
        ASSERT_FALSE(ini.empty()) << name;
        const auto has = [&](const wchar_t* section, const wchar_t* key) {
            const auto found = ini.find(section);
            return found != ini.end() && found->second.count(key) == 1;
        };
        for (const wchar_t* key : text_key::kToolTexts)
            EXPECT_TRUE(has(L"COMMON_INFO", key)) << name << " COMMON_INFO " << vkey::narrow(key);
        for (const wchar_t* key : text_key::kWebTexts)
            EXPECT_TRUE(has(L"TEXT", key)) << name << " TEXT " << vkey::narrow(key);
        // Null entries in a dialog's key list are skipped.
        for (const auto& dialog : text_key::kToolDialogs) {
            for (const wchar_t* key : dialog.keys) {
                if (key) {
                    EXPECT_TRUE(has(dialog.section, key))
                        << name << " " << vkey::narrow(dialog.section) << " " << vkey::narrow(key);
                }
            }
        }
    }
}

// The companions read their own sections (PINPAD, CSP, UPDATE): the English file is the
// reference for those, and for everything else.
TEST(LanguageFiles, EveryLanguageHasTheKeysOfTheEnglishFileAndNoEmptyText)
{
    const auto english = readIni(textFile(1033));
    ASSERT_FALSE(english.empty());
    for (const auto& language : kShippedLanguages) {
        const auto ini = readIni(textFile(language.id));
        const std::string name = nameOf(language.id);
        std::set<std::wstring> sectionsHere, sectionsThere;
        for (const auto& [section, keys] : ini)
            sectionsHere.insert(section);
        for (const auto& [section, keys] : english)
            sectionsThere.insert(section);
        // Each file must have exactly the English file's sections, no more and no fewer.
        EXPECT_EQ(sectionsHere, sectionsThere) << name;
        for (const auto& [section, keys] : english) {
            const auto found = ini.find(section);
            // A missing section is already reported by the set comparison above; skipping it here
            // avoids a second failure.
            if (found == ini.end())
                continue;
            std::set<std::wstring> here, there;
            for (const auto& [key, text] : found->second) {
                here.insert(key);
                // Only sections the English file has are checked for empty texts.
                EXPECT_FALSE(text.empty())
                    << name << " " << vkey::narrow(section) << " " << vkey::narrow(key);
            }
            for (const auto& [key, text] : keys)
                there.insert(key);
            EXPECT_EQ(here, there) << name << " " << vkey::narrow(section);
        }
    }
}

TEST(LanguageFiles, PlaceholdersOnlyWhereTheCodeFillsThem)
{
    for (const auto& language : kShippedLanguages) {
        const std::string name = nameOf(language.id);
        for (const auto& [section, keys] : readIni(textFile(language.id))) {
            for (const auto& [key, text] : keys) {
                const auto formatted = formattedTexts().find({ section, key });
                const std::wstring expected
                    = formatted == formattedTexts().end() ? L"" : formatted->second;
                EXPECT_EQ(placeholders(text), expected)
                    << name << " " << vkey::narrow(section) << " " << vkey::narrow(key) << ": "
                    << vkey::narrow(text);
            }
        }
    }
}

TEST(LanguageFiles, ListOffersEveryLanguageInTableOrderUnderItsOwnName)
{
    const std::wstring list = shippedFile(L"QMXLang_PLW.ini");
    // Checks all 40 entry numbers, 00 to 39. Numbers past the shipped languages must be absent
    // from both sections.
    for (std::size_t i = 0; i < 40; ++i) {
        // Two digits: 7 gives "07".
        const std::wstring number = (i < 10 ? L"0" : L"") + std::to_wstring(i);
        wchar_t name[100] = {};
        GetPrivateProfileStringW(
            L"LangName", (L"LangName" + number).c_str(), L"", name, 100, list.c_str());
        // GetPrivateProfileIntW gives 0 when the entry is missing.
        const UINT id
            = GetPrivateProfileIntW(L"LangID", (L"LangID" + number).c_str(), 0, list.c_str());
        if (i >= kShippedLanguages.size()) {
            EXPECT_STREQ(name, L"") << "entry " << i;
            EXPECT_EQ(id, 0u) << "entry " << i;
            continue;
        }
        EXPECT_STREQ(name, kShippedLanguages[i].name) << "entry " << i;
        EXPECT_EQ(id, kShippedLanguages[i].id) << "entry " << i;
        // Every listed ID must have its text file beside the list.
        EXPECT_NE(GetFileAttributesW(textFile(id).c_str()), INVALID_FILE_ATTRIBUTES)
            << "entry " << i << " has no text file";
    }
}

// The updater is titled with the words of the tool's button that starts it.
TEST(LanguageFiles, UpdaterTitleNamesTheToolsButton)
{
    for (const auto& language : kShippedLanguages) {
        const auto ini = readIni(textFile(language.id));
        const auto text = [&](const wchar_t* section, const wchar_t* key) {
            const auto found = ini.find(section);
            if (found == ini.end() || found->second.count(key) == 0)
                return std::wstring();
            return found->second.at(key);
        };
        const std::wstring title = text(L"UPDATE", L"TITLE");
        const std::wstring button = text(L"IDD_DIALOG_USHIELD", L"1012");
        // Passing TRUE makes the comparison ignore case, so the title may differ from the button
        // text in case only.
        EXPECT_EQ(CompareStringOrdinal(title.c_str(), -1, button.c_str(), -1, TRUE), CSTR_EQUAL)
            << nameOf(language.id) << ": " << vkey::narrow(title) << " / " << vkey::narrow(button);
    }
}

// Texts of a language written right to left start with RIGHT-TO-LEFT EMBEDDING, so that
// they (and what a program appends to them) read right to left in any window; a web
// address is left as it is. No other language carries directional marks.
TEST(LanguageFiles, RightToLeftTextsStartWithAnEmbedding)
{
    // U+202A to U+202E are the five Unicode embedding and override controls.
    const auto isMark = [](wchar_t c) { return c >= 0x202A && c <= 0x202E; };
    for (const auto& language : kShippedLanguages) {
        const bool rightToLeft = readsRightToLeft(language.id);
        for (const auto& [section, keys] : readIni(textFile(language.id))) {
            for (const auto& [key, text] : keys) {
                const std::string where
                    = nameOf(language.id) + " " + vkey::narrow(section) + " " + vkey::narrow(key);
                // Texts starting with "http" are exempt even in a right-to-left language.
                const bool embedded = rightToLeft && text.rfind(L"http", 0) != 0;
                if (embedded) {
                    // The mark plus at least one character.
                    ASSERT_GE(text.size(), 2u) << where;
                    EXPECT_EQ(text.front(), L'\u202B') << where;
                }
                // Exactly one mark, the leading one, in an embedded text, and none in any other
                // text.
                EXPECT_EQ(std::count_if(text.begin(), text.end(), isMark), embedded ? 1 : 0)
                    << where;
            }
        }
    }
}
