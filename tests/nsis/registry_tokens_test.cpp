// The registry exports' token loop and the text forms of registry values.

#include "registry_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plw {
namespace {

// How one run of the loop stopped, and the request it built by then.
struct LoopEnd {
    TokenStep step;
    RegRequest request;
    std::size_t consumed; // stack entries taken
};

// Runs the loop as an export does: tokens come off the stack in script order; once the
// stack is empty the last token is seen again (an empty one if there never was one).
LoopEnd runLoop(RegOperation operation, bool wow64, const std::vector<std::wstring>& stack)
{
    RegTokenLoop loop(operation, wow64);
    std::wstring token;
    std::size_t next = 0;
    // The 100-feed limit turns a loop that never stops asking for tokens into a test failure
    // instead of a hang.
    for (int guard = 0; guard < 100; ++guard) {
        // Once every entry is taken, `token` keeps its last value: an empty stack feeds "" with
        // reseen set.
        const bool reseen = next == stack.size();
        if (!reseen)
            token = stack[next++];
        const TokenStep step = loop.feed(token, reseen);
        // Any step other than NextToken ends the run. `next` is the number of entries consumed: in
        // "read with trigger", "more" is left on the stack and 5 are counted.
        if (step != TokenStep::NextToken)
            return { step, loop.request(), next };
    }
    ADD_FAILURE() << "the token loop does not end";
    return { TokenStep::NextToken, loop.request(), next };
}

// The cases pair a stack with the expected step and count. In "trigger seen again", all 4 entries
// are taken, and "v" is then fed again as reseen, which completes the request and gives Run.
TEST(RegTokenLoop, EndsAsTheInstallerScriptsExpect)
{
    const struct {
        const char* what;
        RegOperation operation;
        bool wow64;
        std::vector<std::wstring> stack;
        TokenStep step;
        std::size_t consumed;
    } cases[] = {
        { "read with trigger", RegOperation::ReadStr, true, { L"/x86", L"HKLM", L"Sub", L"v", L"go", L"more" },
            TokenStep::Run, 5 },
        { "options after the fields", RegOperation::ReadStr, true, { L"HKLM", L"Sub", L"/X64", L"v", L"/x86", L"go" },
            TokenStep::Run, 6 },
        { "trigger seen again", RegOperation::ReadStr, true, { L"/x86", L"HKLM", L"Sub", L"v" }, TokenStep::Run, 4 },
        { "one root fills every field", RegOperation::WriteStr, true, { L"HKLM" }, TokenStep::Run, 1 },
        { "empty stack", RegOperation::ReadDword, true, {}, TokenStep::EndWithZero, 0 },
        { "empty subkey", RegOperation::ReadStr, true, { L"/x86", L"HKLM", L"", L"v", L"go" },
            TokenStep::EndWithZero, 3 },
        { "empty trigger", RegOperation::DeleteValue, true, { L"/x86", L"HKLM", L"Sub", L"v", L"" },
            TokenStep::EndWithZero, 5 },
        { "not a root", RegOperation::ReadStr, true, { L"/x86", L"HKXX", L"Sub", L"v", L"go" },
            TokenStep::EndSilently, 2 },
        { "/x64 without WOW64 is no option", RegOperation::ReadStr, false, { L"/x64", L"HKLM", L"Sub", L"v", L"go" },
            TokenStep::EndSilently, 1 },
        { "/x64 of a deletion without WOW64", RegOperation::DeleteKey, false, { L"/x64", L"HKLM", L"Sub", L"go" },
            TokenStep::Run, 4 },
        { "/ifempty of a value deletion is the value name", RegOperation::DeleteValue, true,
            { L"HKLM", L"Sub", L"/ifempty", L"go" }, TokenStep::Run, 4 },
        { "an option seen again completes nothing", RegOperation::ReadStr, true, { L"HKLM", L"Sub", L"/x86" },
            TokenStep::EndWithZero, 3 },
        { "an option seen again triggers a complete request", RegOperation::ReadStr, true,
            { L"HKLM", L"Sub", L"v", L"/x86" }, TokenStep::Run, 4 },
    };
    // EXPECT keeps the loop going after a failure, and `what` names the failing case.
    for (const auto& c : cases) {
        const LoopEnd end = runLoop(c.operation, c.wow64, c.stack);
        EXPECT_EQ(end.step, c.step) << c.what;
        EXPECT_EQ(end.consumed, c.consumed) << c.what;
    }
}

TEST(RegTokenLoop, FillsTheRequestInScriptOrder)
{
    // Options are mixed in among the fields. Together, /x86 and /x64 set both views, and the
    // lowercase root still resolves.
    const LoopEnd write = runLoop(RegOperation::WriteBin, true,
        { L"hkcu", L"/x86", L"Software\\A", L"name", L"/x64", L"0a1B2", L"go" });
    ASSERT_EQ(write.step, TokenStep::Run);
    EXPECT_EQ(write.request.root, RootKey::CurrentUser);
    EXPECT_EQ(write.request.subkey, L"Software\\A");
    EXPECT_EQ(write.request.valueName, L"name");
    EXPECT_EQ(write.request.data, L"0a1B2");
    EXPECT_TRUE(write.request.view32);
    EXPECT_TRUE(write.request.view64);
    EXPECT_FALSE(write.request.onlyIfEmpty);

    // Three fields, then the value name fed again as reseen, end the loop.
    const LoopEnd again = runLoop(RegOperation::ReadStr, true, { L"HKU", L"Sub", L"v" });
    EXPECT_EQ(again.request.valueName, L"v");
    EXPECT_FALSE(again.request.view32 || again.request.view64); // nothing will be read

    // /IfEmpty is taken in mixed case, before the root, on a deletion without WOW64.
    const LoopEnd deletion = runLoop(RegOperation::DeleteKey, false, { L"/IfEmpty", L"HKCR", L"Sub", L"go" });
    EXPECT_TRUE(deletion.request.onlyIfEmpty);
    EXPECT_EQ(deletion.request.root, RootKey::ClassesRoot);
    EXPECT_EQ(deletion.request.subkey, L"Sub");
}

TEST(RegistryText, RootNamesIgnoreTheCaseOfLetters)
{
    EXPECT_EQ(rootKeyFromName(L"HKLM"), RootKey::LocalMachine);
    EXPECT_EQ(rootKeyFromName(L"hkcu"), RootKey::CurrentUser);
    EXPECT_EQ(rootKeyFromName(L"hKu"), RootKey::Users);
    EXPECT_EQ(rootKeyFromName(L"HKCC"), RootKey::CurrentConfig);
    EXPECT_EQ(rootKeyFromName(L"HKCR"), RootKey::ClassesRoot);
    // Only the short abbreviations match; full names and prefixes give None.
    EXPECT_EQ(rootKeyFromName(L"HKEY_LOCAL_MACHINE"), RootKey::None);
    EXPECT_EQ(rootKeyFromName(L"HKL"), RootKey::None);
}

TEST(RegistryText, HexadecimalData)
{
    const struct {
        const wchar_t* text;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { L"0a1B2", { 0x0A, 0x1B, 0x20 } },
        { L"FFff00", { 0xFF, 0xFF, 0x00 } },
        { L"", {} },
        { L"1", { 0x10 } },
        { L"0aG1", {} },
        { L"0a1", { 0x0A, 0x10 } },
        { L"0a 1b", {} },
        { L"g", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesFromHex(c.text), c.bytes) << c.text;
    const std::uint8_t bytes[] = { 0x0A, 0x1B, 0x00, 0xFF };
    // hexFromBytes writes two uppercase digits per byte.
    EXPECT_EQ(hexFromBytes(bytes, 4), L"0A1B00FF");
    EXPECT_EQ(hexFromBytes(bytes, 0), L"");
}

TEST(RegistryText, DecimalNumbers)
{
    const struct {
        const wchar_t* text;
        std::uint32_t value;
    } cases[] = {
        { L"-12x", 0xFFFFFFF4u },
        { L"42", 42 },
        { L"", 0 },
        { L"x7", 0 },
        { L"-", 0 },
        { L"4294967295", 0xFFFFFFFFu },
        { L"4294967296", 0 },
        { L"--1", 0 },
        { L" 5", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(dwordFromDecimal(c.text), c.value) << c.text;
    // signedDecimal reads the 32 bits as a signed number.
    EXPECT_EQ(signedDecimal(4294967295u), L"-1");
    EXPECT_EQ(signedDecimal(0x80000000u), L"-2147483648");
    EXPECT_EQ(signedDecimal(0x7FFFFFFFu), L"2147483647");
    EXPECT_EQ(signedDecimal(0), L"0");
}

} // namespace
} // namespace plw
