// The registry exports called by a real installer: the token loop, reads and writes in
// the view each option names (values the test places in one view only), deletions.

#include "installer_run.h"

#include <gtest/gtest.h>

#include <optional>

namespace plw::test {
namespace {

// removeTestKeys deletes the last component of this path, PlwPluginTest, by name, so the two must
// name the same key.
constexpr wchar_t kKey[] = L"Software\\PlwPluginTest";
// Naming the view explicitly lets a test place a value in one view and expect the installer to
// find it only when that view is asked for.
constexpr REGSAM kView32 = KEY_WOW64_32KEY;
constexpr REGSAM kView64 = KEY_WOW64_64KEY;

// Holds a value read back raw: its registry type and its bytes as stored, including any string
// terminator.
struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

class RegistryThroughInstaller : public ::testing::Test {
protected:
    // Clearing before each test as well as after means keys left by an aborted run can neither
    // satisfy nor spoil the checks.
    void SetUp() override { removeTestKeys(); }
    void TearDown() override { removeTestKeys(); }

    static void removeTestKeys()
    {
        // Every root and view is cleared, because the tests write to HKCU as well as to both views
        // of HKLM.
        for (const HKEY root : { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER })
            for (const REGSAM view : { kView32, kView64 }) {
                z7::unique_hkey software;
                if (RegOpenKeyExW(root, L"Software", 0, KEY_ALL_ACCESS | view, software.put()) == ERROR_SUCCESS)
                    RegDeleteTreeW(software.get(), L"PlwPluginTest");
            }
    }

    // For example, key(L"Parent") gives Software\PlwPluginTest\Parent, and key() gives the test
    // key itself.
    static std::wstring key(const wchar_t* below = nullptr)
    {
        return below ? std::wstring(kKey) + L"\\" + below : std::wstring(kKey);
    }

    static void createKey(REGSAM view, const std::wstring& path, HKEY root = HKEY_LOCAL_MACHINE)
    {
        z7::unique_hkey created;
        // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
        // after a failure here.
        ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                      created.put(), nullptr),
            ERROR_SUCCESS);
    }

    // Creates the test key in the given view of HKLM when it is missing, then stores the bytes
    // with the size exactly as passed, so a string can be stored without its terminator.
    static void put(REGSAM view, const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        z7::unique_hkey created;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS | view,
                      nullptr, created.put(), nullptr),
            ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(created.get(), name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
    }
    static void putText(REGSAM view, const wchar_t* name, const std::wstring& text)
    {
        // The size includes the terminating null.
        put(view, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    static void putNumber(REGSAM view, const wchar_t* name, DWORD number)
    {
        put(view, name, REG_DWORD, &number, sizeof number);
    }

    // The value is read in two steps: the first query with no buffer learns the size, the second
    // fills a buffer of that size. std::nullopt for a missing key or value is how the tests check
    // that a view was left alone.
    static std::optional<Value> get(REGSAM view, const wchar_t* name, HKEY root = HKEY_LOCAL_MACHINE,
        const std::wstring& path = kKey)
    {
        z7::unique_hkey opened;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, opened.put()) != ERROR_SUCCESS)
            return std::nullopt;
        Value value;
        DWORD size = 0;
        if (RegQueryValueExW(opened.get(), name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        value.bytes.resize(size);
        RegQueryValueExW(opened.get(), name, nullptr, &value.type, value.bytes.data(), &size);
        return value;
    }

    static bool keyExists(REGSAM view, const std::wstring& path)
    {
        z7::unique_hkey opened;
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, opened.put())
            == ERROR_SUCCESS;
    }
};

// The size ASSERT comes first so the loop cannot index past results. Each failure is labelled with
// the call name and its parameters cut to 40 characters.
void expectResults(const std::vector<PluginCall>& calls, const std::vector<CallResult>& results,
    const std::vector<std::pair<std::wstring, int>>& expected)
{
    ASSERT_EQ(results.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::wstring call = calls[i].name;
        for (const auto& parameter : calls[i].parameters)
            call += L" [" + parameter.substr(0, 40) + L"]";
        EXPECT_EQ(narrow(results[i].r0), narrow(expected[i].first)) << narrow(call);
        EXPECT_EQ(results[i].left, expected[i].second) << narrow(call) << " left " << narrow(results[i].leftTexts);
        // Every call must leave var9 at kUntouched.
        EXPECT_EQ(results[i].var9, kUntouched) << narrow(call);
    }
}

TEST_F(RegistryThroughInstaller, ReadsTheViewsTheOptionsName)
{
    putText(kView32, L"Str32", L"thirty-two");
    putText(kView64, L"Str64", L"sixty-four");
    putText(kView32, L"Both", L"in32");
    putText(kView64, L"Both", L"in64");
    // The two views hold different Dword values. 4294967295 is expected back as "-1" and
    // 0x80000000 as "-2147483648", so DWORDs are shown signed.
    putNumber(kView64, L"Dword", 4294967295u);
    putNumber(kView32, L"Dword", 7);
    putNumber(kView32, L"High", 0x80000000u);
    const BYTE bin[] = { 0x0A, 0x1B };
    put(kView32, L"Bin", REG_BINARY, bin, sizeof bin);
    // 200 characters exceed the 260-byte buffer: 260 / 2 = 130 wide characters, minus one for the
    // terminator, gives the 129 expected.
    putText(kView32, L"Long", std::wstring(200, L'x'));
    const std::wstring full(130, L'y'); // 260 bytes, stored without a terminator
    put(kView32, L"Full", REG_SZ, full.c_str(), 260);
    // The 300 bytes count 0, 1, … and wrap at 256 through the BYTE cast, which is more than the
    // 260 bytes a read keeps.
    std::vector<BYTE> longBin(300);
    for (std::size_t i = 0; i < longBin.size(); ++i)
        longBin[i] = static_cast<BYTE>(i);
    put(kView32, L"LongBin", REG_BINARY, longBin.data(), 300);
    std::wstring longBinHex;
    // The expected text is the first 260 bytes as two upper-case hex digits each, 520 characters
    // in all. The mask i & 0xFF matches the byte wrap, so bytes 256 to 259 appear as 00 to 03.
    for (std::size_t i = 0; i < 260; ++i) {
        wchar_t pair[3];
        swprintf(pair, 3, L"%02X", i & 0xFF);
        longBinHex += pair;
    }

    const std::wstring k = key();
    // Asking one view for a value placed only in the other gives "" with nothing left over. A
    // missing DWORD gives "0", the root is accepted in lower case, and a missing key gives "".
    const std::vector<PluginCall> calls = {
        { L"ReadRegStr", { L"/x86", L"HKLM", k, L"Str32", L"go" } },
        { L"ReadRegStr", { L"/x64", L"HKLM", k, L"Str64", L"go" } },
        { L"ReadRegStr", { L"/x64", L"HKLM", k, L"Str32", L"go" } },
        { L"ReadRegStr", { L"/x86", L"HKLM", k, L"Str64", L"go" } },
        { L"ReadRegStr", { L"HKLM", k, L"Str32", L"go" } }, // no view: nothing read
        { L"ReadRegStr", { L"/x64", L"/x86", L"HKLM", k, L"Both", L"go" } }, // 32-bit read last
        { L"ReadRegDWORD", { L"/x64", L"HKLM", k, L"Dword", L"go" } },
        { L"ReadRegDWORD", { L"/x86", L"HKLM", k, L"Dword", L"go" } },
        { L"ReadRegDWORD", { L"/x86", L"HKLM", k, L"High", L"go" } },
        { L"ReadRegDWORD", { L"/x86", L"HKLM", k, L"Missing", L"go" } },
        { L"ReadRegBin", { L"/x86", L"hklm", k, L"Bin", L"go" } },
        { L"ReadRegStr", { L"/x86", L"HKLM", k, L"Long", L"go" } },
        { L"ReadRegStr", { L"/x86", L"HKLM", k, L"Full", L"go" } },
        { L"ReadRegBin", { L"/x86", L"HKLM", k, L"LongBin", L"go" } },
        { L"ReadRegStr", { L"/x86", L"HKLM", key(L"NoSuchKey"), L"Str32", L"go" } },
    };
    expectResults(calls, runInstaller(calls),
        {
            { L"thirty-two", 0 },
            { L"sixty-four", 0 },
            { L"", 0 },
            { L"", 0 },
            { kUntouched, 0 },
            { L"in32", 0 },
            { L"-1", 0 },
            { L"7", 0 },
            { L"-2147483648", 0 },
            { L"0", 0 },
            { L"0A1B", 0 },
            { std::wstring(129, L'x'), 0 }, // cut to the 260-byte buffer, terminated
            { std::wstring(129, L'y'), 0 },
            { longBinHex, 0 },
            { L"", 0 },
        });
}

TEST_F(RegistryThroughInstaller, TokenLoop)
{
    putText(kView32, L"Str32", L"thirty-two");
    const std::wstring k = key();
    const std::vector<PluginCall> calls = {
        { L"ReadRegStr", { L"HKLM", L"/x86", k, L"Str32", L"go" } }, // an option between fields
        { L"ReadRegStr", { L"HKLM", k, L"Str32", L"/X86", L"go" } },
        { L"ReadRegStr", { L"/x86", L"HKLM", k, L"Str32" } }, // the value name serves as trigger
        { L"ReadRegStr", { L"/x86", L"HKLM", k, L"Str32", L"go", L"extra" } },
        { L"ReadRegStr", { L"/x86", L"HKLM", L"", L"Str32", L"go" } },
        { L"WriteRegStr", { L"/x86", L"HKLM", k, L"New", L"text", L"" } }, // empty trigger
        { L"ReadRegStr", { L"/x86", L"HKXX", k, L"Str32", L"go" } },
        { L"ReadRegStr", {} },
        { L"ReadRegStr", { L"HKLM", k, L"/x86" } }, // an option seen again completes nothing
        { L"ReadRegStr", { L"HKLM", k, L"Str32", L"/x86" } },
    };
    // A field after the trigger stays behind (left 1), an empty key gives "0" with two fields
    // left, an unknown root leaves r0 untouched with three left, and an empty parameter list gives
    // "0".
    expectResults(calls, runInstaller(calls),
        {
            { L"thirty-two", 0 },
            { L"thirty-two", 0 },
            { L"thirty-two", 0 },
            { L"thirty-two", 1 },
            { L"0", 2 },
            { L"0", 0 },
            { kUntouched, 3 },
            { L"0", 0 },
            { L"0", 0 },
            { L"thirty-two", 0 },
        });
    // The write whose trigger was empty returned "0" and must not have created the value.
    EXPECT_FALSE(get(kView32, L"New"));
}

TEST_F(RegistryThroughInstaller, WritesTheNamedViewsOnly)
{
    const std::wstring k = key();
    const std::vector<PluginCall> calls = {
        { L"WriteRegBin", { L"/x86", L"HKLM", k, L"Bin", L"0a1B2", L"go" } },
        { L"WriteRegBin", { L"/x64", L"HKLM", k, L"BinG", L"0aG1", L"go" } },
        { L"WriteRegDWORD", { L"/x64", L"/x86", L"HKLM", k, L"Num", L"-12x", L"go" } },
        { L"WriteRegStr", { L"/x64", L"HKLM", k, L"Text", L"hello", L"go" } },
        { L"WriteRegStr", { L"HKLM", k, L"None", L"x", L"go" } },
        { L"WriteRegStr", { L"/x86", L"HKCU", k, L"User", L"u", L"go" } },
    };
    // None of the write calls sets r0.
    expectResults(calls, runInstaller(calls),
        { { kUntouched, 0 }, { kUntouched, 0 }, { kUntouched, 0 }, { kUntouched, 0 }, { kUntouched, 0 },
            { kUntouched, 0 } });

    const auto bin = get(kView32, L"Bin");
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->type, REG_BINARY);
    // The hex text becomes one byte per two digits, in either case, and the lone trailing "2"
    // becomes 0x20, the high half of a byte.
    EXPECT_EQ(bin->bytes, (std::vector<BYTE> { 0x0A, 0x1B, 0x20 }));
    EXPECT_FALSE(get(kView64, L"Bin"));

    const auto binG = get(kView64, L"BinG");
    ASSERT_TRUE(binG);
    EXPECT_EQ(binG->type, REG_BINARY);
    // The invalid digit "G" still produces a binary value, but an empty one.
    EXPECT_TRUE(binG->bytes.empty());

    // Naming both views writes "Num" to each. "-12x" is read up to the "x" as -12, stored
    // little-endian as F4 FF FF FF. "None", written with no view, must be in neither view.
    for (const REGSAM view : { kView32, kView64 }) {
        const auto number = get(view, L"Num");
        ASSERT_TRUE(number);
        EXPECT_EQ(number->type, REG_DWORD);
        EXPECT_EQ(number->bytes, (std::vector<BYTE> { 0xF4, 0xFF, 0xFF, 0xFF }));
        EXPECT_FALSE(get(view, L"None"));
    }

    const auto text = get(kView64, L"Text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type, REG_SZ);
    // "hello" plus its terminator is 6 wide characters, 6 * 2 = 12 bytes.
    ASSERT_EQ(text->bytes.size(), 12u); // with its terminator
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text->bytes.data())), L"hello");
    EXPECT_FALSE(get(kView32, L"Text"));

    // The HKCU write went to the 32-bit view named by /x86.
    EXPECT_TRUE(get(kView32, L"User", HKEY_CURRENT_USER));
}

TEST_F(RegistryThroughInstaller, DeletesKeysInTheNamedViews)
{
    // Both views get Parent\Child and Empty, so deletions made in one view can be checked against
    // the untouched copy in the other.
    for (const REGSAM view : { kView32, kView64 }) {
        createKey(view, key(L"Parent\\Child"));
        createKey(view, key(L"Empty"));
    }
    const std::vector<PluginCall> calls = {
        { L"DeleteRegKey", { L"/x86", L"HKLM", key(L"Parent"), L"go" } },
        { L"DeleteRegKey", { L"/ifempty", L"/x86", L"HKLM", key(L"Parent"), L"go" } },
        { L"DeleteRegKey", { L"/x64", L"/ifempty", L"HKLM", key(L"Parent"), L"go" } },
        { L"DeleteRegKey", { L"/x64", L"HKLM", key(L"Empty"), L"go" } },
        { L"DeleteRegKey", { L"/x64", L"HKLM", key(L"Parent\\Child"), L"go" } },
        { L"DeleteRegKey", { L"/x86", L"HKLM", key(L"Missing"), L"go" } },
        { L"DeleteRegKey", { L"HKLM", key(L"Parent"), L"go" } }, // no view: "1", nothing deleted
    };
    // Deleting Parent, which has a child, in the 32-bit view gives "0" and the child survives;
    // /ifempty on Parent gives "1" yet Parent remains in both views. The 64-bit Empty and
    // Parent\Child are deleted with "1", a missing key gives "0", and a call with no view gives
    // "1" but deletes nothing.
    expectResults(calls, runInstaller(calls), { { L"0", 0 }, { L"1", 0 }, { L"1", 0 }, { L"1", 0 }, { L"1", 0 },
                                                  { L"0", 0 }, { L"1", 0 } });
    EXPECT_TRUE(keyExists(kView32, key(L"Parent\\Child")));
    EXPECT_TRUE(keyExists(kView64, key(L"Parent")));
    EXPECT_FALSE(keyExists(kView64, key(L"Parent\\Child")));
    EXPECT_FALSE(keyExists(kView64, key(L"Empty")));
    // Empty was deleted only with /x64, so the 32-bit copy must remain.
    EXPECT_TRUE(keyExists(kView32, key(L"Empty")));
}

TEST_F(RegistryThroughInstaller, DeletesValuesInTheNamedViews)
{
    for (const REGSAM view : { kView32, kView64 })
        putText(view, L"V", L"v");
    putText(kView32, L"Only32", L"w");
    const std::wstring k = key();
    const std::vector<PluginCall> calls = {
        { L"DeleteRegValue", { L"/x64", L"HKLM", k, L"V", L"go" } },
        { L"DeleteRegValue", { L"/x86", L"HKLM", k, L"V", L"go" } },
        { L"DeleteRegValue", { L"/x86", L"HKLM", k, L"V", L"go" } },
        { L"DeleteRegValue", { L"/x64", L"/x86", L"HKLM", k, L"Only32", L"go" } }, // 64-bit fails first
    };
    // V is removed from each view with "1", and the second 32-bit delete gives "0" because the
    // value is already gone. Only32 is still present afterwards.
    expectResults(calls, runInstaller(calls), { { L"1", 0 }, { L"1", 0 }, { L"0", 0 }, { L"0", 0 } });
    EXPECT_FALSE(get(kView64, L"V"));
    EXPECT_FALSE(get(kView32, L"V"));
    EXPECT_TRUE(get(kView32, L"Only32"));
}

} // namespace
} // namespace plw::test
