/*
 * Works on an already parsed key: findKeyPair maps a container and spec to a key pair or an error
 * code, checkDeletable adds the certificate and PIN-lock checks, and deleteCertificate runs those
 * checks before a user-PIN login and clears the certificate only when the login succeeds.
 */
#include "key_pairs.h"

#include "csp_errors.h"
#include "token_logic.h"

namespace z7::csp {

const vkey::KeyPair* findKeyPair(const vkey::VirtualKey& key, std::string_view container,
    std::uint32_t spec, std::uint32_t& error)
{
    const vkey::Container* found = key.findContainer(container);
    if (!found) {
        error = error::kBadKeyset;
        return nullptr;
    }
    // Only specs 1 and 2 are accepted; spec 0 or 3 gives kNoKey even when the container exists.
    if ((spec != kExchangeKey && spec != kSignatureKey) || !found->pair(spec).exists()) {
        error = error::kNoKey;
        return nullptr;
    }
    error = 0;
    return &found->pair(spec);
}

std::uint32_t checkDeletable(
    const vkey::VirtualKey& key, std::string_view container, std::uint32_t spec)
{
    std::uint32_t error = 0;
    const vkey::KeyPair* pair = findKeyPair(key, container, spec, error);
    if (!pair)
        return error;
    if (pair->certificate.empty())
        return error::kNoSuchCertificate;
    // With zero tries left the PIN is locked, so deletion stops before any PIN is asked.
    if (key.tries == 0)
        return error::kChvBlocked;
    return 0;
}

DeleteOutcome deleteCertificate(vkey::VirtualKey& key, std::string_view container,
    std::uint32_t spec, const std::uint8_t* pin, std::uint32_t length)
{
    if (const std::uint32_t error = checkDeletable(key, container, spec))
        return { error, false };
    const vkey::Outcome login = vkey::login(key, token::kUserPin, pin, length);
    // A failed login may still have changed the key, for example by counting down a try, so its
    // changed flag is passed on for write-back.
    if (login.result != token::kOk)
        return { error::kWrongChv, login.changed };
    key.findContainer(container)->pair(spec).certificate.clear();
    return { 0, true };
}

} // namespace z7::csp
