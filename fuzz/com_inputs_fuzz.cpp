// What script callers hand the web control's members, after the platform's conversion:
// SetLanguage's tag finds a language only when it is one of the table's tags (ASCII case
// aside, every byte counted), the language and character-set lists of any mask name
// only table entries and read back to the mask, and the PIN bytes of a byte list come
// back in order.
#include "byte_list.h"
#include "fuzz_check.h"
#include "language_tags.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

namespace {

using namespace z7::web;

std::uint16_t maskOfList(const std::string& list)
{
    std::uint16_t mask = 0;
    for (std::size_t at = 0; at <= list.size() && !list.empty();) {
        std::size_t end = list.find("||", at);
        if (end == std::string::npos)
            end = list.size();
        const auto index = languageIndexOfTag(list.substr(at, end - at));
        Z7_FUZZ_CHECK(index.has_value());
        mask |= kLanguageTags[*index].maskBit;
        at = end + 2;
    }
    return mask;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::uint16_t mask = input.ConsumeIntegral<std::uint16_t>();
    const std::string tag = input.ConsumeRandomLengthString(16);
    const std::string pin = input.ConsumeRemainingBytesAsString();

    // SetLanguage.
    if (const auto index = languageIndexOfTag(tag)) {
        Z7_FUZZ_CHECK(*index < kLanguageCount);
        const std::string expected = kLanguageTags[*index].tag;
        Z7_FUZZ_CHECK(tag.size() == expected.size());
        for (std::size_t i = 0; i < tag.size(); ++i)
            Z7_FUZZ_CHECK(tag[i] == expected[i] || (tag[i] ^ 0x20) == expected[i]);
        Z7_FUZZ_CHECK(langIdOfIndex(*index) == kLanguageTags[*index].langId);
    } else {
        for (const auto& entry : kLanguageTags)
            Z7_FUZZ_CHECK(tag != entry.tag);
    }
    Z7_FUZZ_CHECK(langIdOfIndex(mask) == (mask < kLanguageCount ? kLanguageTags[mask].langId : kFallbackLangId));

    // GetLanguageList, GetCharsetList.
    std::uint16_t known = 0;
    for (const auto& entry : kLanguageTags)
        known |= entry.maskBit;
    Z7_FUZZ_CHECK(maskOfList(languageList(mask)) == (mask & known));
    const std::string charsets = charsetList(mask);
    Z7_FUZZ_CHECK(charsets == ((mask & 0x0100) ? ((mask & 0x0200) ? "GBK||UTF-8" : "GBK") : ((mask & 0x0200) ? "UTF-8" : "")));

    // A PIN as a byte list.
    CBYTEList list;
    for (const char c : pin)
        Z7_FUZZ_CHECK(list.AddTail(static_cast<std::uint8_t>(c)));
    Z7_FUZZ_CHECK(list.GetCount() == pin.size() && list.IsEmpty() == pin.empty());
    std::string back;
    for (auto at = list.GetHeadPosition(); at;)
        back += static_cast<char>(list.GetNext(at));
    Z7_FUZZ_CHECK(back == pin);
    list.RemoveAll();
    Z7_FUZZ_CHECK(list.GetCount() == 0 && !list.GetHeadPosition());
    Z7_FUZZ_CHECK(list.AddTail(1) && list.GetCount() == 1);
    return 0;
}
