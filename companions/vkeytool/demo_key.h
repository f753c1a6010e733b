// The demo key: a fresh key with its factory PIN, an RSA certificate on the exchange key
// pair of one container and an SM2 certificate on the signature key pair of another,
// taken from the certificate fixtures.
#pragma once

#include "key_file.h"

#include <array>
#include <cstdint>

namespace z7::vkeytool {

struct DemoCertificate {
    const char* container;
    std::uint32_t spec;
    const char* fixture; // file name in the fixture folder
};

inline constexpr std::array<DemoCertificate, 2> kDemoCertificates { {
    { "PLW-RSA-0001", 1, "rsa2048.der" },
    { "PLW-SM2-0001", 2, "sm2.der" },
} };

// The highest number a demo key's serial and device name can carry.
inline constexpr std::uint32_t kMaxDemoNumber = 999999999;

// Demo key `number` (1 to kMaxDemoNumber) without its certificates: serial
// "PLW2026" and the number in nine digits, device name "QT2026A" and the number, so
// that keys of other numbers differ in both. Number 1 is PLW2026000000001, QT2026A1.
vkey::VirtualKey demoKey(std::uint32_t number);

} // namespace z7::vkeytool
