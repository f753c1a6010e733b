// Language text files (<LCID>.ini) are read as they are: every value goes through the
// text rules that fill it in and show it (a placeholder, numbers, ampersands, UTF-8
// cuts, log fields) without reading past it, and each rule keeps its promise.
#include "fuzz_check.h"
#include "ini_text.h"
#include "pad_strings.h"
#include "page_texts.h"

#include <algorithm>
#include <cstdint>

namespace {

// Each text with one of the limits, by its place in the file.
void checkText(const std::wstring& text, const std::wstring& other, std::size_t place)
{
    using namespace z7;
    // A placeholder filled with another text, kept to a limit.
    {
        const std::size_t limit = place % 3 == 0 ? std::wstring::npos : place % 3 == 1 ? 256 : 3;
        const std::wstring filled = tool::fillPlaceholder(text, other, limit);
        std::wstring expected = text;
        if (const auto at = text.find(L"%s"); at != std::wstring::npos)
            expected = text.substr(0, at) + other + text.substr(at + 2);
        Z7_FUZZ_CHECK(filled == expected.substr(0, limit));
    }
    // Ampersands doubled, and nothing else changed.
    const std::wstring doubled = tool::doubleAmpersands(text);
    Z7_FUZZ_CHECK(doubled.size() == text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), L'&')));
    std::wstring undoubled;
    for (std::size_t i = 0; i < doubled.size(); ++i) {
        undoubled += doubled[i];
        if (doubled[i] == L'&')
            ++i;
    }
    Z7_FUZZ_CHECK(undoubled == text);
    // Numbers in place of "%d", the rest as it was.
    const std::wstring hint = pinpad::fillLengthHint(text, 6, 16);
    Z7_FUZZ_CHECK(hint.size() <= text.size() + 2);
    const std::wstring tries = pinpad::fillNumbers(text, { 4294967295u });
    Z7_FUZZ_CHECK(tries.size() <= text.size() + 8);
    if (text.find(L"%d") == std::wstring::npos)
        Z7_FUZZ_CHECK(tries == text && hint == text);

    // UTF-8 cuts never split a character; log fields hold no field or line break.
    const std::string utf8 = fuzz::toUtf8(text);
    {
        const std::size_t cuts[] = { 0, 1, 31, pinpad::kLabelBytes };
        const std::size_t limit = cuts[place % 4];
        const std::string cut = pinpad::truncateUtf8(utf8, limit);
        Z7_FUZZ_CHECK(cut.size() <= limit || cut == utf8);
        Z7_FUZZ_CHECK(utf8.compare(0, cut.size(), cut) == 0);
        Z7_FUZZ_CHECK(cut.size() == utf8.size() || (static_cast<unsigned char>(utf8[cut.size()]) & 0xC0) != 0x80);
        Z7_FUZZ_CHECK(limit < 4 || cut.size() + 3 >= std::min(limit, utf8.size()));
    }
    const std::string logged = pinpad::logValue(utf8);
    Z7_FUZZ_CHECK(logged.size() == utf8.size());
    Z7_FUZZ_CHECK(logged.find_first_of("\t\r\n") == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const z7::fuzz::IniText file(data, size);
    const auto& entries = file.entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        checkText(entries[i].value, entries[(i + 1) % entries.size()].value, i);
    return 0;
}
