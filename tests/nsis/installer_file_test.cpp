// File edits called by a real installer: RWCreate, ModifyFileData, ModifyHostFile.

#include "installer_run.h"
#include "saved_hosts.h"

#include "deployment.h"

#include <gtest/gtest.h>

#include <set>

namespace plw::test {
namespace {

using z7::test::TempFolder;

// Returns the names of every entry directly in `folder`, subfolders included, without "." and
// ".."; a missing or empty folder gives an empty set.
std::set<std::wstring> filesIn(const std::wstring& folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found {};
    const z7::unique_find search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search)
        return names;
    do {
        if (found.cFileName != std::wstring(L".") && found.cFileName != std::wstring(L".."))
            names.insert(found.cFileName);
    } while (FindNextFileW(search.get(), &found));
    return names;
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(FileEditsThroughInstaller, RWCreateMakesFoldersAndEmptiesFiles)
{
    TempFolder folder(L"plw-rwcreate");
    const std::wstring f = folder.path();
    ASSERT_TRUE(writeBytes(f + L"\\existing.txt", "old content"));
    const std::vector<PluginCall> calls = {
        { L"RWCreate", { L"DIR", f + L"\\made" } },
        { L"RWCreate", { L"DIR", f + L"\\made" } }, // already there
        { L"RWCreate", { L"DIR", f + L"\\missing\\child" } }, // no parent
        { L"RWCreate", { L"FILE", f + L"\\existing.txt" } },
        { L"RWCreate", { L"FILE", f + L"\\made\\new.txt" } },
        { L"RWCreate", { L"dir", f + L"\\lower" } }, // the kind is compared exactly
        { L"RWCreate", {} },
    };
    const auto results = runInstaller(calls);
    // Each row is what runInstaller reports for the matching call, in order: the value of r0
    // afterwards and `left`.
    const struct {
        std::wstring r0;
        int left;
    } expected[] = {
        { L"1", 0 },
        { L"0", 0 },
        { L"0", 0 },
        { f + L"\\existing.txt", 0 },
        { f + L"\\made\\new.txt", 0 },
        { kUntouched, 1 }, // the path was not taken
        { kUntouched, 0 },
    };
    // `<< i` labels a failure with the index of its call.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(narrow(results[i].r0), narrow(expected[i].r0)) << i;
        EXPECT_EQ(results[i].left, expected[i].left) << i;
    }
    // RWCreate "FILE" truncated the existing file to zero bytes.
    EXPECT_EQ(readBytes(f + L"\\existing.txt"), "");
    EXPECT_TRUE(exists(f + L"\\made\\new.txt"));
    EXPECT_FALSE(exists(f + L"\\lower"));
    // The "DIR" call for a path whose parent was missing created neither the parent nor the child.
    EXPECT_FALSE(exists(f + L"\\missing"));
}

TEST(FileEditsThroughInstaller, ModifyFileDataCutsTheTextOut)
{
    TempFolder folder(L"plw-modify");
    const std::wstring f = folder.path();
    const struct {
        const wchar_t* file;
        const char* content;
        const wchar_t* text;
        const char* expected;
    } cases[] = {
        { L"joined.txt", "aabb", L"ab", "" },
        { L"inside.txt", "x<cut/>y<cu<cut/>t/>z\r\n", L"<cut/>", "xyz\r\n" },
        { L"absent.txt", "hello", L"zz", "hello" },
        { L"empty-text.txt", "abc", L"", "abc" },
        { L"first-first.txt", "ababab", L"aba", "bab" },
    };
    std::vector<PluginCall> calls;
    for (const auto& c : cases) {
        ASSERT_TRUE(writeBytes(f + L"\\" + c.file, c.content));
        calls.push_back({ L"ModifyFileData", { f + L"\\" + c.file, c.text } });
    }
    ASSERT_TRUE(writeBytes(f + L"\\readonly.txt", "aabb"));
    // A read-only file must keep both its content and its attribute.
    ASSERT_TRUE(SetFileAttributesW((f + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    calls.push_back({ L"ModifyFileData", { f + L"\\readonly.txt", L"ab" } });
    calls.push_back({ L"ModifyFileData", { f + L"\\missing.txt", L"ab" } });
    calls.push_back({ L"ModifyFileData", {} });

    const auto results = runInstaller(calls);
    for (const auto& result : results) {
        // Every call, including the one without arguments, leaves r0 untouched and nothing left
        // over.
        EXPECT_EQ(result.r0, kUntouched);
        EXPECT_EQ(result.left, 0);
    }
    for (const auto& c : cases)
        EXPECT_EQ(readBytes(f + L"\\" + c.file), c.expected) << narrow(c.file);
    EXPECT_EQ(readBytes(f + L"\\readonly.txt"), "aabb");
    EXPECT_TRUE(GetFileAttributesW((f + L"\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    // The attribute is reset so TempFolder can delete the file afterwards.
    SetFileAttributesW((f + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    // Nothing created: no missing file, no temporary file left behind.
    std::set<std::wstring> names { L"readonly.txt" };
    for (const auto& c : cases)
        names.insert(c.file);
    // An exact set comparison also catches a created missing.txt or any leftover temporary file.
    EXPECT_EQ(filesIn(f), names);
}

TEST(FileEditsThroughInstaller, ModifyHostFileAppendsItsLineEachTime)
{
    SavedHostsFile saved;
    // The appended line starts with CRLF, so it begins on a new line even when the file does not
    // end with one.
    const std::string line = std::string("\r\n127.0.0.1 ") + z7::deployment::kHostsName;
    auto results = runInstaller({ { L"ModifyHostFile", {} }, { L"ModifyHostFile", {} } });
    EXPECT_EQ(results[0].r0, kUntouched);
    // The second call appends the line again; no existing copy is checked for.
    EXPECT_EQ(SavedHostsFile::current(), saved.original() + line + line);

    // A read-only hosts file loses that attribute and gets the line.
    ASSERT_TRUE(SetFileAttributesW(kHostsPath, FILE_ATTRIBUTE_READONLY));
    results = runInstaller({ { L"ModifyHostFile", {} } });
    EXPECT_FALSE(GetFileAttributesW(kHostsPath) & FILE_ATTRIBUTE_READONLY);
    // The third run adds one more line after the two earlier ones.
    EXPECT_EQ(SavedHostsFile::current(), saved.original() + line + line + line);
}

} // namespace
} // namespace plw::test
