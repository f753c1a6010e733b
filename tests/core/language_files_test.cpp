// The shipped language files: both languages hold every text the suite reads, and the
// same keys in every section (so no text is missing in one language only).
#include "text_keys.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace z7;

namespace {

std::wstring shippedFile(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\')) + L"\\langs\\" + name;
}

// Section name -> (key -> text), read through the system's INI functions.
std::map<std::wstring, std::map<std::wstring, std::wstring>> readIni(const std::wstring& path)
{
    std::map<std::wstring, std::map<std::wstring, std::wstring>> sections;
    std::wstring names(65536, L'\0');
    names.resize(GetPrivateProfileSectionNamesW(
        names.data(), static_cast<DWORD>(names.size()), path.c_str()));
    for (const wchar_t* section = names.c_str(); *section; section += wcslen(section) + 1) {
        std::wstring entries(65536, L'\0');
        entries.resize(GetPrivateProfileSectionW(
            section, entries.data(), static_cast<DWORD>(entries.size()), path.c_str()));
        auto& keys = sections[section];
        for (const wchar_t* entry = entries.c_str(); *entry; entry += wcslen(entry) + 1) {
            const std::wstring line(entry);
            const auto eq = line.find(L'=');
            if (eq != std::wstring::npos)
                keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return sections;
}

} // namespace

TEST(LanguageFiles, EveryLanguageHoldsEveryTextTheSuiteReads)
{
    for (const wchar_t* file : { L"2052.ini", L"1033.ini" }) {
        const auto ini = readIni(shippedFile(file));
        const std::string name = vkey::narrow(file);
        ASSERT_FALSE(ini.empty()) << name;
        for (const wchar_t* key : text_key::kToolTexts)
            EXPECT_EQ(ini.at(L"COMMON_INFO").count(key), 1u)
                << name << " COMMON_INFO " << vkey::narrow(key);
        for (const wchar_t* key : text_key::kWebTexts)
            EXPECT_EQ(ini.at(L"TEXT").count(key), 1u) << name << " TEXT " << vkey::narrow(key);
        for (const auto& dialog : text_key::kToolDialogs) {
            for (const wchar_t* key : dialog.keys) {
                if (key) {
                    EXPECT_EQ(ini.at(dialog.section).count(key), 1u)
                        << name << " " << vkey::narrow(dialog.section) << " " << vkey::narrow(key);
                }
            }
        }
    }
}

TEST(LanguageFiles, BothLanguagesHaveTheSameKeysAndNoEmptyText)
{
    const auto chinese = readIni(shippedFile(L"2052.ini"));
    const auto english = readIni(shippedFile(L"1033.ini"));
    ASSERT_EQ(chinese.size(), english.size());
    for (const auto& [section, keys] : english) {
        ASSERT_EQ(chinese.count(section), 1u) << vkey::narrow(section);
        std::set<std::wstring> a, b;
        for (const auto& [key, text] : keys) {
            a.insert(key);
            EXPECT_FALSE(text.empty())
                << "1033 " << vkey::narrow(section) << " " << vkey::narrow(key);
        }
        for (const auto& [key, text] : chinese.at(section)) {
            b.insert(key);
            EXPECT_FALSE(text.empty())
                << "2052 " << vkey::narrow(section) << " " << vkey::narrow(key);
        }
        EXPECT_EQ(a, b) << vkey::narrow(section);
    }
    EXPECT_EQ(chinese.at(L"COMMON_INFO").at(L"STR_ID_SUCCESS"), L"成功")
        << "Chinese survives the encoding";
}

TEST(LanguageFiles, ListOffersChineseAndEnglish)
{
    const std::wstring list = shippedFile(L"QMXLang_PLW.ini");
    wchar_t name[100];
    GetPrivateProfileStringW(L"LangName", L"LangName00", L"", name, 100, list.c_str());
    EXPECT_STREQ(name, L"简体中文");
    EXPECT_EQ(GetPrivateProfileIntW(L"LangID", L"LangID00", 0, list.c_str()), 2052u);
    EXPECT_EQ(GetPrivateProfileIntW(L"LangID", L"LangID01", 0, list.c_str()), 1033u);
}
