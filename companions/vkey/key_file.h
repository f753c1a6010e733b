// The state of one virtual U-shield, kept as a small text file that tests write and
// read directly (one "slot<N>.key" file per plugged key):
//
//   serial=PLW0000000000001      16 bytes at most, system code page
//   device=QT000001              16 bytes at most, used in the device-form reader path
//   label=My U-shield            32 bytes at most, UTF-8
//   memory1=32768                first memory size in bytes
//   memory2=16384                second memory size in bytes
//   count=1                      the one-byte count shown by the key information view
//   language=0                   language index (0..10)
//   languages=0x0300             language mask
//   charsets=0x0300              character-set mask
//   pin=52525252                 user PIN, 64 bytes at most
//   tries=6                      tries left (0: locked)
//   maxtries=6                   tries after a right PIN, 1..14
//   mode=0                       communication mode (0 HID, 1 BOT)
//   insertion=2841070015         which putting-in of the key this is: a new value is the key
//                                taken out and put back (z7vkey gives one to every key it
//                                writes; the key's own writes keep it); 0 when absent
//   container=PLW-RSA-1          starts a container; the lines below belong to it
//   exchange.public=0602...      hex: public key blob of the exchange key pair
//   exchange.cert=3082...        hex: DER certificate of the exchange key pair
//   signature.public=...         the same for the signature key pair
//   signature.cert=...
//
// Lines starting with '#' and empty lines are ignored; an unknown name, a malformed
// number or hex value, or a value over its limit makes the whole file invalid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z7::vkey {

inline constexpr std::size_t kMaxSerial = 16;
inline constexpr std::size_t kMaxDevice = 16;
inline constexpr std::size_t kMaxLabel = 32;
inline constexpr std::size_t kMaxPin = 64;
inline constexpr std::size_t kMaxContainerName = 254;
inline constexpr std::size_t kMaxCertificate = 8192;
inline constexpr std::size_t kMaxPublicKey = 1024;
inline constexpr std::size_t kMaxContainers = 64;

struct KeyPair {
    std::vector<std::uint8_t> publicKey; // empty: the key pair does not exist
    std::vector<std::uint8_t> certificate; // empty: no certificate stored
    bool exists() const { return !publicKey.empty(); }
};

struct Container {
    std::string name;
    KeyPair exchange; // key specification 1
    KeyPair signature; // key specification 2
    KeyPair& pair(std::uint32_t spec) { return spec == 1 ? exchange : signature; }
    const KeyPair& pair(std::uint32_t spec) const { return spec == 1 ? exchange : signature; }
};

struct VirtualKey {
    std::string serial;
    std::string device;
    std::string label;
    std::uint32_t memory1 = 32768;
    std::uint32_t memory2 = 16384;
    std::uint8_t count = 0;
    std::uint16_t languageIndex = 0;
    std::uint16_t languageMask = 0x0300;
    std::uint16_t charsetMask = 0x0300;
    std::string pin = "52525252";
    std::uint8_t tries = 6;
    std::uint8_t maxTries = 6;
    std::uint32_t mode = 0;
    std::uint32_t insertion = 0;
    std::vector<Container> containers;

    const Container* findContainer(std::string_view name) const;
    Container* findContainer(std::string_view name);
};

// Parses a key file; nullopt (with a reason in `error`) when the file is not valid.
std::optional<VirtualKey> parseKeyFile(std::string_view text, std::string* error = nullptr);

// Writes a key file that parseKeyFile reads back to the same key.
std::string formatKeyFile(const VirtualKey& key);

// Record size filled for an information mask: 400 for mask 0, 396 for 0xE0000, else 0.
std::uint32_t recordSizeForMask(std::uint32_t mask);

// Fills the device information record for `mask` (recordSizeForMask(mask) bytes).
void fillDeviceRecord(const VirtualKey& key, std::uint32_t mask, std::uint8_t* record);

std::string toHex(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

} // namespace z7::vkey
