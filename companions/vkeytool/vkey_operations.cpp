#include "vkey_operations.h"

#include "certificate_info.h"
#include "console_text.h"
#include "demo_key.h"
#include "key_report.h"
#include "public_blob.h"
#include "vkey_store.h"

#include <windows.h>

#include <algorithm>
#include <random>

namespace z7::vkeytool {
namespace {

using vkey::narrow;
using vkey::widen;

std::string noKey(std::uint32_t slot) { return "no key in slot " + std::to_string(slot); }

bool slotTaken(std::uint32_t slot)
{
    return GetFileAttributesW(vkey::keyFilePath(slot).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Creates the folder and any missing parent.
bool ensureFolder(const std::wstring& folder)
{
    for (auto at = folder.find_first_of(L"\\/", 1); at != std::wstring::npos;
         at = folder.find_first_of(L"\\/", at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

struct SlotKey {
    std::uint32_t slot;
    vkey::VirtualKey key;
};

// The valid keys of every slot but `slot`.
std::vector<SlotKey> otherKeys(std::uint32_t slot)
{
    std::vector<SlotKey> keys;
    for (std::uint32_t other : vkey::presentSlots())
        if (other != slot)
            if (auto key = vkey::loadKey(other))
                keys.push_back({ other, std::move(*key) });
    return keys;
}

// Why `key` may not join `others`: another key already has its serial or device name
// (the suite tells keys apart by serial, the provider by device name); else empty.
std::string identityClash(const std::vector<SlotKey>& others, const vkey::VirtualKey& key)
{
    for (const SlotKey& other : others) {
        const std::string inSlot = " of the key in slot " + std::to_string(other.slot);
        if (other.key.serial == key.serial)
            return "serial " + key.serial + " is already the serial" + inSlot;
        if (other.key.device == key.device)
            return "device " + key.device + " is already the device name" + inSlot;
    }
    return {};
}

// An insertion number other than `previous` and 0.
std::uint32_t newInsertion(std::uint32_t previous)
{
    std::random_device random;
    for (;;)
        if (const std::uint32_t number = random(); number != 0 && number != previous)
            return number;
}

// Writes the key once the key file parser accepts it as written. The file is written
// whole under another name in the folder and renamed into place, so the key appears
// complete; with a new insertion number, so that a key it replaces (or the same key
// before an edit) counts as taken out and this one as put in.
std::string store(std::uint32_t slot, vkey::VirtualKey key)
{
    std::string why;
    if (!vkey::parseKeyFile(vkey::formatKeyFile(key), &why))
        return "the key would not be valid: " + why;
    const auto replaced = vkey::loadKey(slot);
    key.insertion = newInsertion(replaced ? replaced->insertion : 0);
    if (!vkey::saveKey(slot, key))
        return "cannot write " + narrow(vkey::keyFilePath(slot));
    return {};
}

std::string plugKey(std::uint32_t slot, const vkey::VirtualKey& key, bool force)
{
    const std::wstring folder = vkey::keyDirectory();
    if (!ensureFolder(folder))
        return "cannot create the key folder " + narrow(folder);
    if (!force && slotTaken(slot))
        return "slot " + std::to_string(slot) + " already holds a key (--force replaces it)";
    if (auto clash = identityClash(otherKeys(slot), key); !clash.empty())
        return clash;
    return store(slot, key);
}

// The key pair of a container, the container added when new.
vkey::KeyPair& pairOf(vkey::VirtualKey& key, const std::string& name, std::uint32_t spec)
{
    vkey::Container* container = key.findContainer(name);
    if (!container) {
        key.containers.emplace_back().name = name;
        container = &key.containers.back();
    }
    return container->pair(spec);
}

std::string attachCertificate(vkey::VirtualKey& key, const std::string& container,
    std::uint32_t spec, const std::wstring& file)
{
    const auto bytes = vkey::readFileBytes(file);
    if (!bytes)
        return "cannot read " + narrow(file);
    std::vector<std::uint8_t> der(bytes->begin(), bytes->end());
    std::string why;
    auto blob = certificatePublicKeyBlob(der, why);
    if (!blob)
        return narrow(file) + ": " + why;
    pairOf(key, container, spec) = vkey::KeyPair { std::move(*blob), std::move(der) };
    return {};
}

// A public key of 2048 bits with no certificate behind it.
std::vector<std::uint8_t> randomRsaBlob()
{
    std::random_device seed;
    std::mt19937 random(seed());
    std::vector<std::uint8_t> modulus(256);
    for (auto& byte : modulus)
        byte = static_cast<std::uint8_t>(random());
    modulus.front() |= 0x01; // odd
    modulus.back() |= 0x80; // full length (little-endian: the last byte is the top)
    return rsaPublicKeyBlob(modulus);
}

std::string list()
{
    for (std::uint32_t slot : vkey::presentSlots())
        if (const auto key = vkey::loadKey(slot))
            writeOutput(listLine(slot, *key));
    return {};
}

std::string show(std::uint32_t slot)
{
    const auto bytes = vkey::readFileBytes(vkey::keyFilePath(slot));
    if (!bytes)
        return noKey(slot);
    std::string why;
    const auto key = vkey::parseKeyFile(*bytes, &why);
    if (!key)
        return "slot " + std::to_string(slot) + " holds no valid key: " + why;
    writeOutput(keyReport(slot, *key, describeCertificate));
    return {};
}

std::string pull(std::uint32_t slot)
{
    if (!slotTaken(slot))
        return noKey(slot);
    if (!vkey::removeKey(slot))
        return "cannot remove " + narrow(vkey::keyFilePath(slot));
    return {};
}

std::string addCertificate(const Command& command)
{
    auto key = vkey::loadKey(command.slot);
    if (!key)
        return noKey(command.slot);
    if (auto failure
        = attachCertificate(*key, command.container, command.spec, widen(command.path));
        !failure.empty())
        return failure;
    return store(command.slot, *key);
}

std::string addPair(const Command& command)
{
    auto key = vkey::loadKey(command.slot);
    if (!key)
        return noKey(command.slot);
    pairOf(*key, command.container, command.spec) = vkey::KeyPair { randomRsaBlob(), {} };
    return store(command.slot, *key);
}

// The demo key for `slot`: number `slot` when no other key has its serial or device
// name, else the next number that is free (each other key takes at most two numbers).
vkey::VirtualKey freeDemoKey(std::uint32_t slot)
{
    const std::vector<SlotKey> others = otherKeys(slot);
    std::uint32_t number = std::clamp<std::uint32_t>(slot, 1, kMaxDemoNumber);
    vkey::VirtualKey key = demoKey(number);
    for (std::size_t tried = 0; tried < 2 * others.size() && !identityClash(others, key).empty();
         ++tried) {
        number = number % kMaxDemoNumber + 1;
        key = demoKey(number);
    }
    return key;
}

std::string demo(const Command& command)
{
    vkey::VirtualKey key = freeDemoKey(command.slot);
    const std::wstring fixtures = widen(command.path);
    for (const DemoCertificate& certificate : kDemoCertificates) {
        const std::wstring file = fixtures + L"\\" + widen(certificate.fixture);
        if (auto failure = attachCertificate(key, certificate.container, certificate.spec, file);
            !failure.empty())
            return failure;
    }
    return plugKey(command.slot, key, command.force);
}

} // namespace

std::string runCommand(const Command& command)
{
    // One command is one step for every other program of the folder: a key is read,
    // changed and written back with no other write in between.
    const vkey::FolderLock lock;
    if (!lock.held())
        return "the key folder stays locked by another program";
    switch (command.verb) {
    case Verb::List:
        return list();
    case Verb::Show:
        return show(command.slot);
    case Verb::Plug:
        return plugKey(command.slot, command.key, command.force);
    case Verb::Pull:
        return pull(command.slot);
    case Verb::AddCert:
        return addCertificate(command);
    case Verb::AddPair:
        return addPair(command);
    case Verb::Demo:
        return demo(command);
    }
    return "unknown command";
}

} // namespace z7::vkeytool
