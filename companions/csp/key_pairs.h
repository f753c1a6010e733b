// What the provider does with the containers of one key, on its parsed state: find a
// key pair, and delete a key pair's certificate after checking the user PIN the way
// the token does.
#pragma once

#include "key_file.h"

#include <cstdint>
#include <string_view>

namespace z7::csp {

inline constexpr std::uint32_t kExchangeKey = 1;
inline constexpr std::uint32_t kSignatureKey = 2;

// The key pair `spec` of `container`; null with `error` set to NTE_BAD_KEYSET (no
// such container) or NTE_NO_KEY (no such key pair, or an unknown key specification).
const vkey::KeyPair* findKeyPair(const vkey::VirtualKey& key, std::string_view container,
    std::uint32_t spec, std::uint32_t& error);

// Whether the certificate of that key pair can be deleted at all, before anyone is
// asked for a PIN: 0, or the error (no key pair, no certificate, PIN locked).
std::uint32_t checkDeletable(
    const vkey::VirtualKey& key, std::string_view container, std::uint32_t spec);

struct DeleteOutcome {
    std::uint32_t error = 0;
    bool changed = false; // the key's state must be written back (tries or certificate)
};

// Verifies `pin` as the user PIN (a wrong PIN counts down the tries) and, when it is
// right, removes the certificate of the key pair; the key pair itself stays.
DeleteOutcome deleteCertificate(vkey::VirtualKey& key, std::string_view container,
    std::uint32_t spec, const std::uint8_t* pin, std::uint32_t length);

} // namespace z7::csp
