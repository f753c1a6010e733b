// What z7vkey reads from a DER certificate through CryptoAPI.
#pragma once

#include "key_report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace z7::vkeytool {

// Subject and validity of a certificate; nullopt when it is not one.
std::optional<CertificateSummary> describeCertificate(const std::vector<std::uint8_t>& der);

// The public key blob kept beside a certificate (public_blob.h); nullopt, with the
// reason in `why`, when the bytes are not a certificate.
std::optional<std::vector<std::uint8_t>> certificatePublicKeyBlob(
    const std::vector<std::uint8_t>& der, std::string& why);

} // namespace z7::vkeytool
