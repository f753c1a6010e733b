// Public key blobs as the key file keeps them for a key pair ("exchange.public",
// "signature.public"):
//
//   RSA     the PUBLICKEYBLOB that CryptoAPI decodes from the certificate's public key
//           (RSA_CSP_PUBLICKEYBLOB): BLOBHEADER { 0x06, 0x02, 0, ALG_ID }, RSAPUBKEY
//           { "RSA1", bit length, public exponent }, modulus little-endian.
//   other   (SM2) an 8-byte header laid out like BLOBHEADER: 0x06, 0x02, two zero bytes,
//           ALG_ID kRawKeyAlgorithm little-endian; then the certificate's public key bytes
//           unchanged (65 bytes 04 || X || Y for SM2).
#pragma once

#include <cstdint>
#include <vector>

namespace z7::vkeytool {

inline constexpr std::uint8_t kPublicKeyBlob = 0x06; // PUBLICKEYBLOB
inline constexpr std::uint8_t kBlobVersion = 0x02;
inline constexpr std::uint32_t kRsaKeyExchange = 0xA400; // CALG_RSA_KEYX
inline constexpr std::uint32_t kRsaMagic = 0x31415352; // "RSA1"
inline constexpr std::size_t kBlobHeaderSize = 8;
// Not a CryptoAPI algorithm: marks a blob that carries a raw (SM2) public key.
inline constexpr std::uint32_t kRawKeyAlgorithm = 0xA0F2;

// The blob of a public key that is not RSA.
std::vector<std::uint8_t> rawPublicKeyBlob(const std::vector<std::uint8_t>& publicKey);

// An RSA key exchange PUBLICKEYBLOB with exponent 65537 for a little-endian modulus.
std::vector<std::uint8_t> rsaPublicKeyBlob(const std::vector<std::uint8_t>& modulus);

} // namespace z7::vkeytool
