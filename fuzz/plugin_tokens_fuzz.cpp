// The installer plug-in's registry exports take their parameters as tokens from the
// installer's stack: any sequence of tokens ends, runs once only with a complete request
// (a root, a subkey, and a value name and data where the operation needs them), and
// options never take a field's place. Hexadecimal data reads back as the bytes written.
#include "fuzz_check.h"
#include "registry_request.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace plw;
    // One byte (the export: bits 0-2; WOW64: bit 3), then the tokens as pushed, one a line.
    // A short list ends with the last token seen again, as the stack runs empty.
    if (size == 0)
        return 0;
    const auto operation = static_cast<RegOperation>(data[0] & 7);
    const bool wow64 = data[0] & 8;
    std::vector<std::wstring> tokens;
    std::wstring token;
    for (std::size_t i = 1; i <= size && tokens.size() < 16; ++i) {
        if (i == size || data[i] == '\n') {
            if (i < size || !token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += static_cast<wchar_t>(data[i]);
        }
    }

    RegTokenLoop loop(operation, wow64);
    std::wstring last;
    TokenStep step = TokenStep::NextToken;
    for (std::size_t i = 0; step == TokenStep::NextToken; ++i) {
        // With the stack empty the last token is seen again: it can fill the subkey, the
        // value name and the data, then it is the trigger.
        Z7_FUZZ_CHECK(i < tokens.size() + 5);
        const bool reseen = i >= tokens.size();
        if (!reseen)
            last = tokens[i];
        step = loop.feed(last, reseen);
    }
    const RegRequest& request = loop.request();
    if (step == TokenStep::Run) {
        Z7_FUZZ_CHECK(request.root != RootKey::None && request.haveSubkey);
        const bool deletion = operation == RegOperation::DeleteKey || operation == RegOperation::DeleteValue;
        Z7_FUZZ_CHECK(operation == RegOperation::DeleteKey || request.haveValueName);
        const bool write = operation == RegOperation::WriteDword || operation == RegOperation::WriteStr
            || operation == RegOperation::WriteBin;
        Z7_FUZZ_CHECK(!write || request.haveData);
        Z7_FUZZ_CHECK(!request.onlyIfEmpty || operation == RegOperation::DeleteKey);
        Z7_FUZZ_CHECK(!request.view64 || deletion || wow64);
    }

    // Hexadecimal data both ways.
    const std::wstring hex = tokens.empty() ? std::wstring() : tokens.back();
    const std::vector<std::uint8_t> bytes = bytesFromHex(hex);
    Z7_FUZZ_CHECK(bytes.size() <= (hex.size() + 1) / 2);
    Z7_FUZZ_CHECK(bytesFromHex(hexFromBytes(bytes.data(), bytes.size())) == bytes);
    if (!bytes.empty() && hex.size() % 2 == 0) {
        const std::wstring back = hexFromBytes(bytes.data(), bytes.size());
        Z7_FUZZ_CHECK(equalsIgnoringAsciiCase(back, hex));
    }
    for (const auto& token : tokens)
        if (rootKeyFromName(token) != RootKey::None)
            Z7_FUZZ_CHECK(token.size() <= 4);
    return 0;
}
