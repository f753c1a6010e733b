// Certificate facts that need no platform: which store a certificate belongs in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace z7 {

// The provider whose name the key links of registered certificates carry.
inline constexpr const char kProviderName[] = "Korvanet Quill CSP PLWBank v1.0";

// Store choice: 1 the personal store "MY", anything else "PLWBankSM2".
inline constexpr std::uint32_t kStorePersonal = 1;
inline constexpr std::uint32_t kStoreSm2 = 2;

// Algorithm of a key pair's certificate, as the key list records it.
inline constexpr std::uint32_t kAlgorithmRsa = 1;
inline constexpr std::uint32_t kAlgorithmSm2 = 2;

// An SM2 public key is 64 or 65 bytes long; every other length is RSA.
constexpr std::uint32_t algorithmForPublicKeyLength(std::size_t bytes)
{
    return bytes == 64 || bytes == 65 ? kAlgorithmSm2 : kAlgorithmRsa;
}

// Whether a key link's container path is one that a removal filter names. A filter
// ending in a backslash is a reader path and takes every container of that key (so does
// an empty one); any other filter names one container and must match the whole path.
constexpr bool containerFilterMatches(std::wstring_view filter, std::wstring_view container)
{
    if (filter.empty() || filter.back() == L'\\')
        return container.substr(0, filter.size()) == filter;
    return container == filter;
}

constexpr const wchar_t* storeNameForChoice(std::uint32_t choice)
{
    return choice == kStorePersonal ? L"MY" : L"PLWBankSM2";
}

} // namespace z7
