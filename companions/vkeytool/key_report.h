// What "z7vkey list" and "z7vkey show" print about a key (UTF-8 text). The PIN itself is
// never printed.
#pragma once

#include "key_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace z7::vkeytool {

struct CertificateSummary {
    std::string subject; // simple display name
    std::string notBefore; // "YYYY-MM-DD hh:mm:ss", UTC
    std::string notAfter;
};

// Reads a DER certificate; nullopt when it cannot be read.
using DescribeCertificate
    = std::function<std::optional<CertificateSummary>(const std::vector<std::uint8_t>&)>;

// One line, tab-separated: slot, serial, device, label, tries/maxtries, containers.
std::string listLine(std::uint32_t slot, const vkey::VirtualKey& key);

// The key's fields, then per container and key pair what it holds.
std::string keyReport(
    std::uint32_t slot, const vkey::VirtualKey& key, const DescribeCertificate& describe);

} // namespace z7::vkeytool
