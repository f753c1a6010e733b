// Writes a key's label again and again through the token library, as the suite's label
// change does: store_writer <slot> <rounds> <label prefix>. The exit code is the number
// of writes that failed (at most 255); each failure is printed with its result.
#include "device_record.h"
#include "token_abi.h"
#include "win_handles.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

using namespace z7;

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 255;
    const auto slot = static_cast<std::uint32_t>(std::wcstoul(argv[1], nullptr, 10));
    const unsigned long rounds = std::wcstoul(argv[2], nullptr, 10);
    std::string prefix;
    for (const wchar_t* c = argv[3]; *c; ++c)
        prefix += static_cast<char>(*c);

    unique_hmodule token(LoadLibraryW(L"Z7Token_PLW.dll"));
    const auto manTokenParam
        = procAddress<QuillT_ManTokenParam_fn>(token.get(), "QuillT_ManTokenParam");
    if (!manTokenParam)
        return 255;
    int failures = 0;
    for (unsigned long round = 0; round < rounds; ++round) {
        char label[device_record::kLabelLength];
        std::memset(label, ' ', sizeof label);
        const std::string text = prefix + std::to_string(round);
        std::memcpy(label, text.data(), text.size());
        const TokenResult result = manTokenParam(slot, token::kParamLabel, label);
        if (result != token::kOk) {
            std::printf("round %lu: 0x%08X\n", round, static_cast<unsigned>(result));
            ++failures;
        }
    }
    return failures > 254 ? 254 : failures;
}
