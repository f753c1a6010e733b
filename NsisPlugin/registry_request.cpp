/*
 * Parses the tokens of one registry call into a RegRequest and converts registry values between
 * text and binary forms. RegTokenLoop::feed first checks each token as an option. Otherwise it
 * stores the token in the first field the operation still lacks, in the order root, subkey, value
 * name, data. complete() decides whether a repeated option or an extra token runs the request or
 * ends the call with "0".
 */
#include "registry_request.h"

namespace plw {

namespace {

// Only a to z are mapped, so any other character, including a non-ASCII letter, compares as
// itself.
wchar_t asciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

int hexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

} // namespace

bool equalsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

RootKey rootKeyFromName(std::wstring_view name)
{
    struct Entry {
        const wchar_t* name;
        RootKey root;
    };
    static constexpr Entry roots[] = {
        { L"HKLM", RootKey::LocalMachine },
        { L"HKCU", RootKey::CurrentUser },
        { L"HKU", RootKey::Users },
        { L"HKCC", RootKey::CurrentConfig },
        { L"HKCR", RootKey::ClassesRoot },
    };
    // The names are compared in full and in order, so "hklm" gives LocalMachine and "HKLMX" gives
    // None.
    for (const auto& entry : roots)
        if (equalsIgnoringAsciiCase(name, entry.name))
            return entry.root;
    return RootKey::None;
}

RegTokenLoop::RegTokenLoop(RegOperation operation, bool wow64)
    : operation_(operation)
    , wow64_(wow64)
{
}

bool RegTokenLoop::needsValueName() const
{
    return operation_ != RegOperation::DeleteKey;
}

bool RegTokenLoop::needsData() const
{
    return operation_ == RegOperation::WriteDword || operation_ == RegOperation::WriteStr
        || operation_ == RegOperation::WriteBin;
}

// DeleteKey needs only root and subkey. DeleteValue and the reads also need a value name, and the
// writes need data as well.
bool RegTokenLoop::complete() const
{
    return request_.root != RootKey::None && request_.haveSubkey
        && (request_.haveValueName || !needsValueName()) && (request_.haveData || !needsData());
}

TokenStep RegTokenLoop::feed(std::wstring_view token, bool reseen)
{
    const bool deletion
        = operation_ == RegOperation::DeleteKey || operation_ == RegOperation::DeleteValue;
    // Outside WOW64, "/x64" on a read or write is not an option and falls through to be taken as a
    // field. As the first token it fails the root lookup and ends the call silently.
    const bool x64 = equalsIgnoringAsciiCase(token, L"/x64") && (deletion || wow64_);
    const bool x86 = equalsIgnoringAsciiCase(token, L"/x86");
    const bool ifEmpty
        = operation_ == RegOperation::DeleteKey && equalsIgnoringAsciiCase(token, L"/ifempty");
    if (x64 || x86 || ifEmpty) {
        if (reseen)
            return complete() ? TokenStep::Run : TokenStep::EndWithZero;
        request_.view64 |= x64;
        request_.view32 |= x86;
        request_.onlyIfEmpty |= ifEmpty;
        return TokenStep::NextToken;
    }
    if (token.empty())
        return TokenStep::EndWithZero;
    // The first non-option token must name the root.
    if (request_.root == RootKey::None) {
        request_.root = rootKeyFromName(token);
        return request_.root == RootKey::None ? TokenStep::EndSilently : TokenStep::NextToken;
    }
    if (!request_.haveSubkey) {
        request_.subkey.assign(token);
        request_.haveSubkey = true;
        return TokenStep::NextToken;
    }
    if (needsValueName() && !request_.haveValueName) {
        request_.valueName.assign(token);
        request_.haveValueName = true;
        return TokenStep::NextToken;
    }
    if (needsData() && !request_.haveData) {
        request_.data.assign(token);
        request_.haveData = true;
        return TokenStep::NextToken;
    }
    // Every field the operation needs is filled, so this token is the trigger. For DeleteKey that
    // is the third non-option token.
    return TokenStep::Run;
}

std::vector<std::uint8_t> bytesFromHex(std::wstring_view text)
{
    std::vector<std::uint8_t> bytes;
    // An odd length rounds up: "ABC" gives 0xAB and 0xC0.
    bytes.reserve((text.size() + 1) / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : 0;
        if (high < 0 || low < 0)
            return {};
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

std::wstring hexFromBytes(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

std::uint32_t dwordFromDecimal(std::wstring_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == L'-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::uint32_t value = 0;
    for (const wchar_t c : text) {
        // Parsing stops at the first non-digit, so "12x3" gives 12, and unsigned arithmetic wraps
        // any overflow.
        if (c < L'0' || c > L'9')
            break;
        value = value * 10u + static_cast<std::uint32_t>(c - L'0');
    }
    // Negation is unsigned: "-1" gives 0u - 1 = 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

std::wstring signedDecimal(std::uint32_t value)
{
    // From 0x80000000 up the value is negative as a signed 32-bit number, and 0u - value is its
    // magnitude, so 0xFFFFFFFE prints as "-2".
    if (value < 0x80000000u)
        return std::to_wstring(value);
    return L"-" + std::to_wstring(0u - value);
}

} // namespace plw
