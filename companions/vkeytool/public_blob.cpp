/*
 * Builds public key blobs byte by byte. An 8-byte header shaped like BLOBHEADER comes first,
 * followed by either the raw key bytes or an RSAPUBKEY and the modulus.
 */
#include "public_blob.h"

namespace z7::vkeytool {
namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Writes least significant byte first, so 0xA400 becomes 00 A4 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> header(std::uint32_t algorithm)
{
    std::vector<std::uint8_t> out { kPublicKeyBlob, kBlobVersion, 0, 0 };
    put32(out, algorithm);
    return out;
}

} // namespace

std::vector<std::uint8_t> rawPublicKeyBlob(const std::vector<std::uint8_t>& publicKey)
{
    auto blob = header(kRawKeyAlgorithm);
    blob.insert(blob.end(), publicKey.begin(), publicKey.end());
    return blob;
}

std::vector<std::uint8_t> rsaPublicKeyBlob(const std::vector<std::uint8_t>& modulus)
{
    auto blob = header(kRsaKeyExchange);
    put32(blob, kRsaMagic);
    // The bit length comes from the modulus byte count: 256 bytes give 2048.
    put32(blob, static_cast<std::uint32_t>(modulus.size() * 8));
    put32(blob, 65537);
    blob.insert(blob.end(), modulus.begin(), modulus.end());
    return blob;
}

} // namespace z7::vkeytool
