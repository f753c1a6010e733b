// Registration of the web key control through the system's regsvr32 (64-bit): exactly
// the listed keys and values, harmless when repeated, and removed again except the
// shared roots.
#include "control_fixture.h"
#include "product_settings.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace z7;

namespace {

// These identifiers name the keys registration creates and are written into their values;
// expectedKeys compares against them exactly.
constexpr wchar_t kClsid[] = L"{C8833068-4655-44A2-A617-0D2208880C3C}";
constexpr wchar_t kAppId[] = L"{4A905F7F-8C69-44AF-8169-377177C64DEC}";
constexpr wchar_t kLibId[] = L"{3503219A-C912-493E-B7D5-D43AD2D2CF8F}";
constexpr wchar_t kIid[] = L"{A722A711-4201-438B-94CA-30A2450379BA}";

// A key's subtree as text: "<subkey path>" -> "key" for every key (the key itself is
// ""), "<subkey path>|<value name>" -> "<type>:<data>" for every value ("@" names the
// default value).
using Tree = std::map<std::wstring, std::wstring>;

// Walks a key depth-first and records each key and value in `tree`. For each value, a first call
// gets the type and size and a second call reads the data. Trailing NULs are stripped, so a string
// stored with or without its terminator compares the same.
void collect(HKEY key, const std::wstring& at, Tree& tree)
{
    tree[at] = L"key";
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size)
            != ERROR_SUCCESS)
            break;
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        // The first call overwrote nameLength with the name's length, so it is reset to the buffer
        // size.
        nameLength = 256;
        RegEnumValueW(
            key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        data.resize(size / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0')
            data.pop_back();
        // The type is written as its number, so a REG_SZ value reads "1:<text>", matching sz().
        tree[at + L"|" + (name[0] ? name : L"@")] = std::to_wstring(type) + L":" + data;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            break;
        // A child key that cannot be opened is left out of the tree.
        unique_hkey child;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, child.put()) == ERROR_SUCCESS)
            collect(child.get(), at.empty() ? name : at + L"\\" + name, tree);
    }
}

// Returns no value when the key is absent, which lets one helper check both presence and absence.
std::optional<Tree> subtree(const std::wstring& path)
{
    unique_hkey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    Tree tree;
    collect(key.get(), L"", tree);
    return tree;
}

std::wstring sz(const std::wstring& text) { return L"1:" + text; }

// What registration from `module` leaves under each key it owns.
std::map<std::wstring, Tree> expectedKeys(const std::wstring& module)
{
    // Each tree must equal what is found exactly, so any extra value or subkey under these keys
    // fails the comparison. expectUnregistered uses only the paths, which is why it passes an
    // empty module.
    return {
        { std::wstring(L"AppID\\") + kAppId, { { L"", L"key" }, { L"|@", sz(L"plw_qmxusbkey") } } },
        { L"AppID\\plw_qmxusbkey.DLL", { { L"", L"key" }, { L"|AppID", sz(kAppId) } } },
        { L"plw_qmxusbkey.QMXUSBKey.1",
            { { L"", L"key" }, { L"|@", sz(L"QMXUSBKey Class") }, { L"CLSID", L"key" },
                { L"CLSID|@", sz(kClsid) } } },
        { L"plw_qmxusbkey.QMXUSBKey",
            { { L"", L"key" }, { L"|@", sz(L"QMXUSBKey Class") }, { L"CLSID", L"key" },
                { L"CLSID|@", sz(kClsid) }, { L"CurVer", L"key" },
                { L"CurVer|@", sz(L"plw_qmxusbkey.QMXUSBKey.1") } } },
        { std::wstring(L"CLSID\\") + kClsid,
            { { L"", L"key" }, { L"|@", sz(L"QMXUSBKey Class") }, { L"|AppID", sz(kAppId) },
                { L"ProgID", L"key" }, { L"ProgID|@", sz(L"plw_qmxusbkey.QMXUSBKey.1") },
                { L"VersionIndependentProgID", L"key" },
                { L"VersionIndependentProgID|@", sz(L"plw_qmxusbkey.QMXUSBKey") },
                { L"Programmable", L"key" }, { L"InprocServer32", L"key" },
                { L"InprocServer32|@", sz(module) },
                { L"InprocServer32|ThreadingModel", sz(L"Apartment") }, { L"TypeLib", L"key" },
                { L"TypeLib|@", sz(kLibId) } } },
    };
}

class ControlRegistrationTest : public ::testing::Test {
protected:
    // Unregistering both before and after each test means every test starts and ends with the
    // control unregistered, even after an earlier run failed part way.
    void SetUp() override { test::regsvr32(true); }
    void TearDown() override { test::regsvr32(true); }

    static void expectRegisteredFrom(const std::wstring& module)
    {
        for (const auto& [path, expected] : expectedKeys(module)) {
            const std::optional<Tree> found = subtree(path);
            ASSERT_TRUE(found) << vkey::narrow(path);
            EXPECT_EQ(*found, expected) << vkey::narrow(path);
        }
        // The type library's 64-bit entry must point at the registered module; only its default
        // value is compared.
        const auto win64 = subtree(std::wstring(L"TypeLib\\") + kLibId + L"\\1.0\\0\\win64");
        ASSERT_TRUE(win64);
        EXPECT_EQ(win64->at(L"|@"), sz(module));
        // The interface key is only checked for existence; its contents are not compared.
        EXPECT_TRUE(subtree(std::wstring(L"Interface\\") + kIid)) << "the dual interface";
    }

    static void expectUnregistered()
    {
        for (const auto& [path, expected] : expectedKeys(L""))
            EXPECT_FALSE(subtree(path)) << vkey::narrow(path) << " is left";
        EXPECT_FALSE(subtree(std::wstring(L"TypeLib\\") + kLibId));
        EXPECT_FALSE(subtree(std::wstring(L"Interface\\") + kIid));
    }
};

} // namespace

TEST_F(ControlRegistrationTest, RegistersExactlyTheListedKeysAndRemovesThemAgain)
{
    ASSERT_EQ(test::regsvr32(false), 0u);
    expectRegisteredFrom(test::controlPath());

    // Registering again is harmless and rebuilds the class key from scratch.
    unique_hkey stale;
    // A LocalServer32 subkey is not in the expected tree. If registering again only added to the
    // class key, the check at 761 would fail on this extra key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT,
                  (std::wstring(L"CLSID\\") + kClsid + L"\\LocalServer32").c_str(), 0, nullptr, 0,
                  KEY_WRITE, nullptr, stale.put(), nullptr),
        ERROR_SUCCESS);
    // The handle is closed before regsvr32 runs so the key is not held open during
    // re-registration.
    stale.reset();
    ASSERT_EQ(test::regsvr32(false), 0u);
    expectRegisteredFrom(test::controlPath());

    ASSERT_EQ(test::regsvr32(true), 0u);
    expectUnregistered();
    ASSERT_TRUE(subtree(L"AppID")) << "the shared roots stay";
    unique_hkey clsidRoot;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, clsidRoot.put()), ERROR_SUCCESS);
    // The CLSID root must still hold more than 10 subkeys, so unregistering cannot have removed
    // the shared root or other classes with it.
    DWORD classes = 0;
    RegQueryInfoKeyW(clsidRoot.get(), nullptr, nullptr, nullptr, &classes, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(classes, 10u) << "other classes keep their keys";
}

TEST_F(ControlRegistrationTest, ModulePathIsWrittenAsItIs)
{
    // Quotes, spaces and percent signs in the folder reach the registry unchanged.
    test::TempFolder folder { L"z7 it's 100%-" };
    const std::wstring copy = folder.path() + L"\\plw_qmxusbkey.dll";
    ASSERT_TRUE(CopyFileW(test::controlPath().c_str(), copy.c_str(), FALSE));
    ASSERT_EQ(test::regsvr32(false, copy), 0u);
    expectRegisteredFrom(copy);
    ASSERT_EQ(test::regsvr32(true, copy), 0u);
    expectUnregistered();
}

TEST(ControlModule, NamesItselfAndItsVersion)
{
    const std::wstring path = test::controlPath();
    DWORD ignored = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        return VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)
            ? std::wstring(value)
            : std::wstring(L"<none>");
    };
    EXPECT_EQ(text(L"OriginalFilename"), L"plw_qmxusbkey.dll");
    EXPECT_EQ(text(L"FileVersion"), L"1.0.0.22");
    EXPECT_EQ(text(L"OLESelfRegister"), L"");

    // Loaded as a data file, only the module's resources are mapped and none of its code runs.
    unique_hmodule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(module);
    wchar_t name[64] = {};
    // The string resource with id 100 must hold the module's name.
    EXPECT_GT(LoadStringW(module.get(), 100, name, 64), 0);
    EXPECT_STREQ(name, L"plw_qmxusbkey");
}
