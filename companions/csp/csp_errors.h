// The last-error values the provider module sets, as plain numbers so that the
// platform-free logic can use them (the same values as <winerror.h>).
#pragma once

#include <cstdint>

namespace z7::csp::error {

inline constexpr std::uint32_t kInvalidParameter = 87; // ERROR_INVALID_PARAMETER
inline constexpr std::uint32_t kMoreData = 234; // ERROR_MORE_DATA
inline constexpr std::uint32_t kNoMoreItems = 259; // ERROR_NO_MORE_ITEMS
inline constexpr std::uint32_t kBadUid = 0x80090001; // NTE_BAD_UID: not a context of ours
inline constexpr std::uint32_t kBadKey = 0x80090003; // NTE_BAD_KEY: not a key handle of ours
inline constexpr std::uint32_t kBadFlags = 0x80090009; // NTE_BAD_FLAGS
inline constexpr std::uint32_t kBadType = 0x8009000A; // NTE_BAD_TYPE: unknown parameter or blob
inline constexpr std::uint32_t kNoKey = 0x8009000D; // NTE_NO_KEY: no such key pair
inline constexpr std::uint32_t kBadProvType = 0x80090014; // NTE_BAD_PROV_TYPE
inline constexpr std::uint32_t kBadKeyset = 0x80090016; // NTE_BAD_KEYSET: unknown container or path
inline constexpr std::uint32_t kFail = 0x80090020; // NTE_FAIL: the key's state was not saved
inline constexpr std::uint32_t kNotSupported = 0x80090029; // NTE_NOT_SUPPORTED
inline constexpr std::uint32_t kNoSmartcard = 0x8010000C; // SCARD_E_NO_SMARTCARD: no such key
inline constexpr std::uint32_t kNoSuchCertificate = 0x8010002C; // SCARD_E_NO_SUCH_CERTIFICATE
inline constexpr std::uint32_t kWrongChv = 0x8010006B; // SCARD_W_WRONG_CHV: wrong PIN
inline constexpr std::uint32_t kChvBlocked = 0x8010006C; // SCARD_W_CHV_BLOCKED: PIN locked
inline constexpr std::uint32_t kCancelledByUser = 0x8010006E; // SCARD_W_CANCELLED_BY_USER

} // namespace z7::csp::error
