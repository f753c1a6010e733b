// The plug-in called directly with stacks and variable blocks an installer script cannot
// make: empty stacks, no stack or variables at all, a string size of 1, parameters longer
// than the string size and than every buffer (up to 100 KiB), entries longer than their
// string size; the debugger echo; a 64 MiB file.

#include "plugin_harness.h"
#include "product_settings.h"
#include "saved_hosts.h"
#include "win_handles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace plw::test {
namespace {

constexpr int kR0 = nsis::kVariableR0;
const std::wstring kMarker = L"<marker>";

// Every export, with what it leaves in $R0 when called on an empty stack (nullopt: $R0
// keeps what it held).
const struct ExportCase {
    const char* name;
    std::optional<std::wstring> emptyStackResult;
} kExports[] = {
    { "CheckATLVersion", L"1" },
    { "DeleteRegKey", L"0" },
    { "DeleteRegValue", L"0" },
    { "FFox_AddP11Name", std::nullopt }, // no Firefox installed in the prefix
    { "FFox_AddRootCert", std::nullopt },
    { "FFox_CopyJSToPref", std::nullopt },
    { "FFox_CopyPref_ToJS", std::nullopt },
    { "FFox_DelJSFilePref", std::nullopt },
    { "FFox_PrefPath", L"" },
    { "FFox_RegPlugin", std::nullopt }, // an empty key name registers nothing
    { "FFox_UnRegPlugin", std::nullopt },
    { "FindProc", L"632" },
    { "GetDllOwnerProcName", L"OK" },
    { "GetSysVersion", std::nullopt }, // checked to be a name below
    { "IsSupport64", L"1" },
    { "MicroAddTrustSite", std::nullopt },
    { "ModifyFileData", std::nullopt },
    { "ModifyHostFile", std::nullopt },
    { "RWCreate", std::nullopt },
    { "ReadRegBin", L"0" },
    { "ReadRegDWORD", L"0" },
    { "ReadRegStr", L"0" },
    { "WriteRegBin", L"0" },
    { "WriteRegDWORD", L"0" },
    { "WriteRegStr", L"0" },
};

class PluginCalls : public ::testing::Test {
protected:
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\PlwPluginTest");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"PlwT");
    }
    SavedHostsFile hosts_; // ModifyHostFile runs on every stack
};

TEST_F(PluginCalls, EveryExportOnAnEmptyStack)
{
    for (const auto& e : kExports) {
        PluginHarness plugin;
        ASSERT_TRUE(plugin.loaded());
        plugin.setVariable(kR0, kMarker);
        ASSERT_TRUE(plugin.call(e.name)) << e.name;
        EXPECT_TRUE(plugin.untouchedExcept({ kR0 })) << e.name;
        if (e.emptyStackResult)
            EXPECT_EQ(plugin.variable(kR0), *e.emptyStackResult) << e.name;
        else if (std::string(e.name) == "GetSysVersion")
            EXPECT_NE(plugin.variable(kR0), kMarker);
        else
            EXPECT_EQ(plugin.variable(kR0), kMarker) << e.name;
    }
}

// With a string size of 1 every parameter is empty and every result is cut to nothing.
TEST_F(PluginCalls, StringSizeOfOne)
{
    for (const auto& e : kExports) {
        PluginHarness plugin(1);
        plugin.pushParameters({ L"/x86", L"HKCU", L"Software\\PlwPluginTest", L"v", L"data", L"go" });
        ASSERT_TRUE(plugin.call(e.name)) << e.name;
        EXPECT_TRUE(plugin.untouchedExcept({ kR0 })) << e.name;
        const std::wstring r0 = plugin.variable(kR0);
        EXPECT_TRUE(r0.empty() || r0 == std::wstring(1, wchar_t(0xA55A))) << e.name;
        for (const auto& left : plugin.stack())
            EXPECT_EQ(left, L"") << e.name;
    }
}

// Every export with parameters longer than every buffer, up to 100 KiB each (a string
// size of 51201): each is cut to its buffer, the result is the one for the cut text, and
// nothing outside the result variable is written. Exports without parameters leave them
// on the stack.
TEST_F(PluginCalls, ParametersLongerThanEveryBuffer)
{
    constexpr int k9 = nsis::kVariable9;
    for (const int stringSize : { 1024, 8192, 16384, 51201 }) {
        const std::wstring huge(static_cast<std::size_t>(stringSize) + 5000, L'a');
        const struct {
            const char* name;
            std::vector<std::wstring> parameters;
            std::optional<std::wstring> result; // nullopt: untouched
            int variable = kR0;
            std::size_t left = 0;
        } cases[] = {
            { "RWCreate", { L"FILE", huge }, std::wstring(1023, L'a') }, // the path buffer
            { "FindProc", { huge }, L"632" },
            { "CheckATLVersion", { huge, huge }, L"1" },
            { "GetDllOwnerProcName", { huge, huge, huge }, L"OK" },
            { "ModifyFileData", { huge, huge }, std::nullopt },
            { "ReadRegStr", { L"/x86", L"HKCU", huge, huge, huge }, L"" },
            { "ReadRegDWORD", { L"/x86", L"HKCU", huge, huge, huge }, L"0" },
            { "ReadRegBin", { L"/x86", L"HKCU", huge, huge, huge }, L"" },
            { "WriteRegStr", { L"/x86", L"HKCU", L"Software\\PlwPluginTest", L"Long", huge, L"go" },
                std::nullopt },
            { "WriteRegDWORD", { L"/x86", L"HKCU", L"Software\\PlwPluginTest", L"Dword", huge, L"go" },
                std::nullopt },
            { "WriteRegBin", { L"/x86", L"HKCU", L"Software\\PlwPluginTest", L"Bin", huge, L"go" },
                std::nullopt },
            { "DeleteRegValue", { L"/x86", L"HKCU", huge, huge, huge }, L"0" },
            { "DeleteRegKey", { L"/x86", L"HKCU", huge, L"go" }, L"0" },
            { "FFox_CopyPref_ToJS", { huge }, std::nullopt },
            { "FFox_CopyJSToPref", { huge }, std::nullopt },
            { "FFox_DelJSFilePref", { huge }, std::nullopt },
            { "FFox_RegPlugin", { huge, huge, huge, huge, huge, huge }, std::nullopt },
            { "FFox_UnRegPlugin", { huge }, std::nullopt },
            { "FFox_AddP11Name", { huge, huge }, std::nullopt },
            { "FindProc_firefox", { huge, huge, huge, huge }, L"0", k9 }, // no Firefox runs
            { "MicroAddTrustSite", { huge }, std::nullopt },
            { "FFox_PrefPath", { huge }, L"", kR0, 1 },
            { "FFox_AddRootCert", { huge }, std::nullopt, kR0, 1 },
            { "GetSysVersion", { huge }, std::nullopt, kR0, 1 }, // a name, checked below
            { "IsSupport64", { huge }, L"1", kR0, 1 },
            { "ModifyHostFile", { huge }, std::nullopt, kR0, 1 },
        };
        for (const auto& c : cases) {
            PluginHarness plugin(stringSize);
            plugin.setVariable(c.variable, kMarker);
            plugin.pushParameters(c.parameters);
            ASSERT_TRUE(plugin.call(c.name));
            EXPECT_TRUE(plugin.untouchedExcept({ c.variable })) << c.name << " " << stringSize;
            if (std::string(c.name) == "GetSysVersion")
                EXPECT_NE(plugin.variable(kR0), kMarker);
            else
                EXPECT_EQ(plugin.variable(c.variable), c.result.value_or(kMarker)) << c.name << " " << stringSize;
            EXPECT_EQ(plugin.stack().size(), c.left) << c.name;
        }
        // The stored values were made of the text cut to the token buffer: a string of
        // 1023 characters, no number (0), and 1023 hexadecimal digits (511 bytes and a
        // half byte).
        z7::unique_hkey key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\PlwPluginTest", 0, KEY_READ, key.put()), ERROR_SUCCESS);
        DWORD size = 0;
        ASSERT_EQ(RegQueryValueExW(key.get(), L"Long", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, 1024u * sizeof(wchar_t));
        DWORD number = 1;
        size = sizeof number;
        ASSERT_EQ(RegQueryValueExW(key.get(), L"Dword", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
            ERROR_SUCCESS);
        EXPECT_EQ(number, 0u);
        std::vector<BYTE> bytes(1024);
        size = static_cast<DWORD>(bytes.size());
        ASSERT_EQ(RegQueryValueExW(key.get(), L"Bin", nullptr, nullptr, bytes.data(), &size), ERROR_SUCCESS);
        bytes.resize(size);
        std::vector<BYTE> expected(512, 0xAA);
        expected.back() = 0xA0;
        EXPECT_EQ(bytes, expected);
    }
}

// The installer always hands over its stack and variables; a caller that hands over
// none, or a string size of 0, gets no result and no crash from any export.
TEST_F(PluginCalls, EveryExportWithoutStackOrVariables)
{
    PluginHarness plugin;
    ASSERT_TRUE(plugin.loaded());
    using ExportFn = void(__cdecl*)(HWND, int, wchar_t*, nsis::StackEntry**, void*);
    const HMODULE module = GetModuleHandleW(L"Plugin_PLW.dll");
    ASSERT_TRUE(module);
    nsis::StackEntry* empty = nullptr;
    wchar_t variables[40] = {};
    std::vector<const char*> names { "FindProc_firefox" };
    for (const auto& e : kExports)
        names.push_back(e.name);
    for (const char* name : names) {
        const auto call = reinterpret_cast<ExportFn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        ASSERT_TRUE(call) << name;
        call(nullptr, 1024, nullptr, nullptr, nullptr);
        call(nullptr, 0, variables, &empty, nullptr);
        call(nullptr, -1, variables, nullptr, nullptr);
        EXPECT_EQ(std::wstring(variables, 40), std::wstring(40, L'\0')) << name;
    }
}

// An entry is read no further than the string size, however long its text.
TEST_F(PluginCalls, EntriesAreReadOnlyToTheStringSize)
{
    PluginHarness plugin(64);
    plugin.pushParameters({ L"go" });
    plugin.pushOversized(std::wstring(5000, L'p'));
    plugin.pushParameters({ L"/x86", L"HKCU", L"Software\\PlwPluginTest", L"Over" });
    ASSERT_TRUE(plugin.call("WriteRegStr"));
    EXPECT_TRUE(plugin.untouchedExcept({ kR0 }));
    EXPECT_TRUE(plugin.stack().empty());
    z7::unique_hkey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\PlwPluginTest", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    wchar_t stored[128] = {};
    DWORD size = sizeof stored;
    ASSERT_EQ(RegQueryValueExW(key.get(), L"Over", nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(stored), std::wstring(63, L'p'));
}

TEST_F(PluginCalls, ResultsAreCutToTheStringSize)
{
    // Every parameter is cut to the string size too: a key name of four characters.
    z7::unique_hkey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"PlwT", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
        ERROR_SUCCESS);
    const wchar_t text[] = L"0123456789";
    RegSetValueExW(key.get(), L"Digits", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    const BYTE bytes[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    RegSetValueExW(key.get(), L"Bytes", 0, REG_BINARY, bytes, sizeof bytes);

    PluginHarness plugin(8);
    plugin.pushParameters({ L"/x86", L"HKCU", L"PlwT", L"Digits", L"go" });
    ASSERT_TRUE(plugin.call("ReadRegStr"));
    EXPECT_EQ(plugin.variable(kR0), L"0123456");
    plugin.pushParameters({ L"/x86", L"HKCU", L"PlwT", L"Bytes", L"go" });
    ASSERT_TRUE(plugin.call("ReadRegBin"));
    EXPECT_EQ(plugin.variable(kR0), L"0102030");
    EXPECT_TRUE(plugin.untouchedExcept({ kR0 }));
}

TEST_F(PluginCalls, EveryParameterIsEchoedAsPopped)
{
    const std::vector<std::wstring> tokens = { L"/x86", L"HKCU", L"Software\\PlwPluginTest", L"Echo value", L"go" };
    PluginHarness plugin;
    plugin.pushParameters(tokens);
    DebugOutputRecorder recorder;
    ASSERT_TRUE(plugin.call("ReadRegStr"));
    std::size_t next = 0;
    for (const auto& line : recorder.lines())
        if (next < tokens.size() && line == std::string(tokens[next].begin(), tokens[next].end()))
            ++next;
    EXPECT_EQ(next, tokens.size()) << "the echo of the parameters, in order";
}

// A 64 MiB file: the content is cut in one pass and replaced whole.
TEST_F(PluginCalls, ModifyFileDataOnA64MiBFile)
{
    z7::test::TempFolder folder(L"plw-big");
    const std::wstring path = folder.path() + L"\\big.txt";
    std::string block, expectedBlock;
    for (int line = 0; block.size() < 4000; ++line) {
        const std::string text = "line " + std::to_string(line) + " of the block";
        block += text + "<cu<cut/>t/>\r\n";
        expectedBlock += text + "\r\n";
    }
    const std::size_t blocks = (64u << 20) / block.size() + 1;
    std::string content;
    content.reserve(blocks * block.size());
    for (std::size_t i = 0; i < blocks; ++i)
        content += block;
    ASSERT_TRUE(writeBytes(path, content));
    content.clear();
    content.shrink_to_fit();

    PluginHarness plugin;
    plugin.pushParameters({ path, L"<cut/>" });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(plugin.call("ModifyFileData"));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const std::string result = readBytes(path);
    ASSERT_EQ(result.size(), blocks * expectedBlock.size()) << "took " << took.count() << " ms";
    for (std::size_t i = 0; i < blocks; ++i)
        ASSERT_EQ(result.compare(i * expectedBlock.size(), expectedBlock.size(), expectedBlock), 0) << i;
    EXPECT_TRUE(plugin.stack().empty());
}

} // namespace
} // namespace plw::test
