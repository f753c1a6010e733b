// ModifyFileData cuts a text out of a file in one pass while the file is read in pieces:
// for any content, text and piece sizes it keeps exactly what the plain algorithm keeps
// (search from the start, remove the first occurrence, search again until none is left).
#include "fuzz_check.h"
#include "text_removal.h"
#include "text_removal_reference.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using plw::test::removeByRestartingSearch;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // Few letters make occurrences, and pieces that join up after a removal, common.
    const bool fewLetters = input.ConsumeBool();
    const auto letters = [&](std::string s) {
        if (fewLetters)
            for (char& c : s)
                c = static_cast<char>('a' + static_cast<unsigned char>(c) % 3);
        return s;
    };
    const std::string text = letters(input.ConsumeRandomLengthString(300));
    std::vector<std::size_t> pieces;
    for (std::size_t n = input.ConsumeIntegralInRange<std::size_t>(0, 8); n > 0; --n)
        pieces.push_back(input.ConsumeIntegralInRange<std::size_t>(1, 64));
    const std::string content = letters(input.ConsumeRemainingBytesAsString());
    const std::string expected = removeByRestartingSearch(content, text);

    // All at once, in a buffer exactly as long as the content.
    std::vector<char> whole(content.begin(), content.end());
    const std::size_t kept = plw::removeAllOccurrences(whole.data(), whole.size(), text);
    Z7_FUZZ_CHECK(std::string(whole.data(), kept) == expected);

    // In pieces, as the file is read.
    std::vector<char> read(content.begin(), content.end());
    plw::TextRemover remover(read.data(), text);
    std::size_t available = 0;
    for (std::size_t i = 0; available < content.size(); ++i) {
        available = std::min(content.size(), available + (pieces.empty() ? 4096 : pieces[i % pieces.size()]));
        remover.advance(available, false);
        Z7_FUZZ_CHECK(remover.kept() <= available);
    }
    remover.advance(content.size(), true);
    Z7_FUZZ_CHECK(std::string(read.data(), remover.kept()) == expected);
    return 0;
}
