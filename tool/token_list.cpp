/*
 * Builds and keeps the model of the plugged-in keys. rebuild asks the token library for the
 * present slots, reads each slot's device record into a reference-counted item kept in the slot
 * map, and walks the provider's containers to attach one entry per key pair. items() hands out
 * extra references, so pages keep their items across a rebuild. deleteCertificate removes a
 * certificate through the provider, then clears that entry in the given item and in any other
 * listed item of the same key.
 */
#include "token_list.h"

#include "cert_logic.h"
#include "cert_store.h"
#include "container_list.h"
#include "device_record.h"
#include "record_text.h"

#include <algorithm>
#include <cstring>

namespace z7::tool {
namespace {

namespace fields = device_record::tool;

constexpr std::size_t kMaxContainerName = 255;
constexpr int kMaxLabelCharacters = 64;

// `text` converted from `codePage`, at most `limit` wide characters.
std::wstring toWide(const std::string& text, UINT codePage, int limit)
{
    if (text.empty())
        return {};
    // If the text needs more than `limit` characters, the conversion fails and the result is empty
    // rather than cut short.
    std::wstring wide(static_cast<std::size_t>(limit), L'\0');
    const int n = MultiByteToWideChar(
        codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), limit);
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return wide;
}

} // namespace

CQuillCertItem::CQuillCertItem(const std::string& container, std::uint32_t keySpec,
    const std::uint8_t* certificate, std::uint16_t certificateLength, bool certificatePresent,
    std::uint32_t algorithm)
    : keySpec_(keySpec)
    , certificatePresent_(certificatePresent)
    , algorithm_(algorithm)
{
    // strlen stops at the first zero byte, so a name with an embedded zero is kept only up to it;
    // at most 255 bytes leave the 256-byte buffer zero-terminated.
    const std::size_t nameLength = std::min(std::strlen(container.c_str()), kMaxContainerName);
    std::memcpy(container_, container.data(), nameLength);
    // The bytes are copied only with a pointer and a nonzero length; certificatePresent_ keeps the
    // value given either way.
    if (certificate && certificateLength) {
        certificate_ = std::make_unique<std::uint8_t[]>(certificateLength);
        std::memcpy(certificate_.get(), certificate, certificateLength);
        certificateLength_ = certificateLength;
    }
}

CQuillCertItem::~CQuillCertItem() = default;

void CQuillCertItem::dropCertificate()
{
    certificate_.reset();
    certificateLength_ = 0;
    certificatePresent_ = false;
}

CQuillTokenItem::CQuillTokenItem(std::uint32_t slot)
    : slot_(slot)
{
}

CQuillTokenItem::~CQuillTokenItem() = default;

void CQuillTokenItem::setRecord(const std::uint8_t* record)
{
    std::memcpy(record_, record, kToolRecordSize);
}

CQuillCertItem& CQuillTokenItem::addKeyPair(std::unique_ptr<CQuillCertItem> pair)
{
    // Pre-increment numbers the first pair 1; the counter never goes down, so numbers are not
    // reused.
    auto& entry = keyPairs_[++keyPairCount_];
    entry = std::move(pair);
    return *entry;
}

void CQuillTokenItem::dropCertificate(const std::string& container, std::uint32_t keySpec)
{
    // Every entry matching both container and key spec loses its certificate; the entry itself
    // stays in the map.
    for (auto& [number, entry] : keyPairs_) {
        if (entry->keySpec() == keySpec && container == entry->containerName())
            entry->dropCertificate();
    }
}

std::wstring CQuillTokenItem::keyText() const
{
    const std::string serial
        = device_record::readText(record_, fields::kSerial, device_record::kSerialLength);
    return trimTrailingSpace(
        toWide(serial, CP_ACP, static_cast<int>(device_record::kSerialLength)));
}

std::string CQuillTokenItem::serialBytes() const
{
    // The raw bytes, padding included, so sameKey compares the serial exactly rather than its
    // trimmed text.
    return std::string(
        reinterpret_cast<const char*>(record_ + fields::kSerial), device_record::kSerialLength);
}

bool CQuillTokenItem::sameKey(const CQuillTokenItem& other) const
{
    return slot_ == other.slot_ && serialBytes() == other.serialBytes();
}

std::wstring CQuillTokenItem::labelText() const
{
    const std::string label
        = device_record::readText(record_, fields::kLabel, device_record::kLabelLength);
    return trimTrailingSpace(toWide(label, CP_UTF8, kMaxLabelCharacters));
}

std::string CQuillTokenItem::deviceName() const
{
    return device_record::readText(record_, fields::kDeviceName, device_record::kDeviceNameLength);
}

void CQuillTokenItem::Destroy() { delete this; }

CQuillTokenList::CQuillTokenList(const TokenFunctions& token, CspBinding& csp)
    : token_(token)
    , csp_(csp)
{
}

// Only the list's references are dropped; items still held through TokenItemRef live on.
CQuillTokenList::~CQuillTokenList() { clear(); }

void CQuillTokenList::clear()
{
    // takeAll empties the map first; each Release then drops the reference the map held, deleting
    // any item that nothing else holds.
    for (Item* item : items_.takeAll())
        item->Release();
}

void CQuillTokenList::rebuild()
{
    // Cleared first, so a failing slot query leaves an empty list rather than stale items.
    clear();
    if (!token_.getSlotList || !token_.getDeviceInfo)
        return;
    std::uint32_t slots[kMaxListedSlots] = {};
    std::uint32_t count = kMaxListedSlots;
    if (token_.getSlotList(token::kSlotsPresent, slots, &count) != token::kOk)
        return;
    // Clamped to 10 so the loop never reads past the array, whatever count the call returns.
    count = std::min<std::uint32_t>(count, kMaxListedSlots);

    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t slot = slots[i];
        std::uint8_t record[kToolRecordSize] = {};
        // A slot whose record cannot be read gets no item.
        if (token_.getDeviceInfo(slot, token::kMaskTool, record) != token::kOk)
            continue;
        // create gives the item one reference, which the map keeps.
        Item* item = Item::create(slot);
        item->setRecord(record);
        // A slot reported twice keeps the newer item; the older item's map reference is released.
        if (auto replaced = items_.put(slot, item))
            (*replaced)->Release();
        addKeyPairs(*item);
        if (token_.manTokenParam)
            token_.manTokenParam(slot | token::kRefreshSlotFlag, token::kParamRefresh, nullptr);
    }
}

// One entry per key pair. A pair whose certificate could not be read is kept without
// certificate, so that the certificates page can offer to clean it up; bytes that were
// read but are not a certificate make no entry.
void CQuillTokenList::addKeyPairs(Item& item)
{
    const std::size_t listSize = kToolContainerListSize;
    const bool exportPublicKeys = true;
    walkKeyPairs(csp_, item.slot(), listSize, exportPublicKeys, [&](const KeyPairOnKey& pair) {
        // A pair whose certificate was not read is entered as RSA with no certificate.
        if (!pair.certificateRead) {
            item.addKeyPair(std::make_unique<CQuillCertItem>(
                pair.container, pair.keySpec, nullptr, 0, false, kAlgorithmRsa));
            return;
        }
        const std::size_t keyLength
            = publicKeyLength(pair.certificate.data(), pair.certificate.size());
        // Length 0 means the bytes hold no usable public key; more than 65535 bytes would not fit
        // the entry's 16-bit length.
        if (keyLength == 0 || pair.certificate.size() > UINT16_MAX)
            return;
        // The algorithm comes from the length of the public key the certificate carries.
        item.addKeyPair(std::make_unique<CQuillCertItem>(pair.container, pair.keySpec,
            pair.certificate.data(), static_cast<std::uint16_t>(pair.certificate.size()), true,
            algorithmForPublicKeyLength(keyLength)));
    });
}

std::size_t CQuillTokenList::count() const { return items_.size(); }

std::vector<TokenItemRef> CQuillTokenList::items() const
{
    std::vector<TokenItemRef> walk;
    walk.reserve(items_.size());
    // Each TokenItemRef takes its own reference, so the returned items survive a later clear or
    // rebuild.
    items_.forEach([&](std::uint32_t, Item* item) { walk.emplace_back(item); });
    return walk;
}

TokenResult CQuillTokenList::refreshDeviceInfo(CQuillTokenItem* item)
{
    if (!item || !item->valid() || !token_.getDeviceInfo)
        return token::kNotAvailable;
    std::uint8_t record[kToolRecordSize] = {};
    const std::uint32_t size = kToolRecordSize;
    // The record's size field at offset device_record::kSize is set to 396 before the call.
    std::memcpy(record + device_record::kSize, &size, sizeof size);
    const TokenResult result = token_.getDeviceInfo(item->slot(), token::kMaskTool, record);
    if (result == token::kOk)
        item->setRecord(record);
    return result;
}

DWORD CQuillTokenList::deleteCertificate(CQuillTokenItem* item, const CQuillCertItem& pair)
{
    if (!item || !item->valid() || !pair.valid())
        return token::kNotAvailable;
    // Copied before the delete and matched afterwards by container and key spec, not by entry.
    const std::string container = pair.containerName();
    const std::uint32_t keySpec = pair.keySpec();
    // The provider addresses the container by the slot's reader path followed by the container
    // name.
    const DWORD result = csp_.deleteCertificate(slotReaderPath(item->slot()) + container, keySpec);
    if (result != 0)
        return result;
    item->dropCertificate(container, keySpec);
    // The list may hold a newer item of the same key (rebuilt on an arrival, or while
    // the provider's PIN prompt stood).
    items_.forEach([&](std::uint32_t, Item* listed) {
        // Skips `item` itself, already updated; sameKey matches by slot and by the serial's exact
        // bytes.
        if (listed != item && listed->sameKey(*item))
            listed->dropCertificate(container, keySpec);
    });
    return result;
}

} // namespace z7::tool
