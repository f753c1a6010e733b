// Certificates of the key in the current user's system stores: adding one with its key
// link (provider name and container path, through which the provider reaches the
// private key), removing the provider's certificates again, reading a certificate's
// names and validity, and showing the system's certificate viewer. Every operation
// returns 0 or the thread's last error code.
#pragma once

#include "cert_logic.h"
#include "crypt_handles.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace z7 {

// Adds a certificate (DER) to "MY" (choice 1) or "PLWBankSM2" (any other choice),
// linked to `containerPath` and `keySpec` at the provider. A self-signed certificate is
// not added (result 0); one already in the store keeps a copy with the newest link.
// Texts are single-byte in the system code page.
DWORD addCertificate(const char* providerName, std::uint32_t storeChoice, const char* containerPath,
    std::uint32_t keySpec, const std::uint8_t* certificate, std::size_t length);

// Adds certificates as addCertificate does, each store opened once for all of them (a
// key's certificates together); they are written back and the stores closed when the
// object goes.
class CertificateBatch {
public:
    CertificateBatch() = default;
    CertificateBatch(const CertificateBatch&) = delete;
    CertificateBatch& operator=(const CertificateBatch&) = delete;

    DWORD add(const char* providerName, std::uint32_t storeChoice, const char* containerPath,
        std::uint32_t keySpec, const std::uint8_t* certificate, std::size_t length);

private:
    unique_certstore personal_; // "MY"
    unique_certstore sm2_; // "PLWBankSM2"
};

// Removes from the chosen store every certificate linked to `providerName` (exact,
// case-sensitive), whose link's container `containerFilter` names (null: any; a reader
// path ending in "\" takes every container of that key, a container path only that
// container, see containerFilterMatches) and whose link's key specification equals
// `keySpecFilter` (0: any).
DWORD removeCertificates(const char* providerName, std::uint32_t storeChoice,
    const char* containerFilter, std::uint32_t keySpecFilter);

// Removes every certificate in "MY" linked to the provider.
DWORD removePersonalCertificates(const char* providerName);

enum class CertAttribute : std::uint32_t {
    SubjectName = 1, // simple display name, at most 128 characters
    NotAfter = 2, // end of validity, UTC file time
    NotBefore = 4, // start of validity, UTC file time
    IssuerName = 5, // simple display name of the issuer, at most 256 characters
};

struct CertAttributeValue {
    std::wstring text; // the names
    FILETIME time {}; // the validity times
};

// 0, the last error when the bytes are not a certificate, or 0x80090020 when nothing
// was produced.
DWORD certificateAttribute(const std::uint8_t* certificate, std::size_t length, CertAttribute kind,
    CertAttributeValue& value);

// A UTC file time as local time, "%04d-%02d-%02d %02d:%02d:%02d"; `zone` null: the
// system's time zone.
std::wstring formatLocalTime(const FILETIME& utc, const TIME_ZONE_INFORMATION* zone = nullptr);

// Byte length of a certificate's subject public key (the key list and the web control
// tell SM2 from RSA by it); 0 when the bytes are not a certificate.
std::size_t publicKeyLength(const std::uint8_t* certificate, std::size_t length);

// Shows the system's certificate viewer (adding to a store disabled), owned by `owner`.
// Returns the last error when cryptui.dll or its function is missing.
DWORD viewCertificate(
    HWND owner, const char* title, const std::uint8_t* certificate, std::size_t length);

} // namespace z7
