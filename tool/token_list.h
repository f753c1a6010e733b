// The tool's model of the plugged-in keys: one item per key with its device information
// record and the key pairs found in its containers, each with its certificate. Items are
// reference-counted, so a page that holds a key keeps a valid item after a rebuild.
#pragma once

#include "csp_binding.h"
#include "slot_bins.h"
#include "token_library.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace z7::tool {

inline constexpr std::size_t kToolRecordSize = 396;
inline constexpr std::size_t kMaxListedSlots = 10;

// The reference-counting contract of shared items (the name is the product's own).
struct ISmartOjbect {
    virtual unsigned long AddRef() = 0;
    // Deletes the object when the count reaches 0; returns the new count.
    virtual unsigned long Release() = 0;
    virtual void Destroy() = 0;

protected:
    virtual ~ISmartOjbect() = default;
};

// One key pair of a key, owned by its key item.
class CQuillCertItem {
public:
    static constexpr std::uint32_t kValidMark = 0xD7A2238E;

    CQuillCertItem(const std::string& container, std::uint32_t keySpec,
        const std::uint8_t* certificate, std::uint16_t certificateLength, bool certificatePresent,
        std::uint32_t algorithm);
    virtual ~CQuillCertItem();
    CQuillCertItem(const CQuillCertItem&) = delete;
    CQuillCertItem& operator=(const CQuillCertItem&) = delete;

    bool valid() const { return mark_ == kValidMark; }
    const char* containerName() const { return container_; } // at most 255 bytes
    std::uint32_t keySpec() const { return keySpec_; }
    const std::uint8_t* certificate() const { return certificate_.get(); }
    std::uint16_t certificateLength() const { return certificateLength_; }
    bool certificatePresent() const { return certificatePresent_; }
    std::uint32_t algorithm() const { return algorithm_; } // kAlgorithmRsa or kAlgorithmSm2

    // The certificate was deleted on the key: the key pair stays, without certificate, as
    // the next rebuild lists it.
    void dropCertificate();

private:
    std::uint32_t mark_ = kValidMark;
    char container_[256] = {};
    std::uint32_t keySpec_ = 0;
    std::uint16_t certificateLength_ = 0;
    std::unique_ptr<std::uint8_t[]> certificate_;
    bool certificatePresent_ = false;
    std::uint32_t algorithm_ = 0;
};

// One plugged-in key. Created through CSmartObject<CQuillTokenItem>::create.
class CQuillTokenItem : public ISmartOjbect {
public:
    static constexpr std::uint32_t kValidMark = 0xA5B89F38;

    bool valid() const { return mark_ == kValidMark; }
    std::uint32_t slot() const { return slot_; }
    const std::uint8_t* record() const { return record_; }
    void setRecord(const std::uint8_t* record); // copies kToolRecordSize bytes

    // Key pair entries by running number (1, 2, ... in creation order).
    const std::map<std::uint32_t, std::unique_ptr<CQuillCertItem>>& keyPairs() const
    {
        return keyPairs_;
    }
    CQuillCertItem& addKeyPair(std::unique_ptr<CQuillCertItem> pair);
    // The certificate of that key pair was deleted on the key: its entry keeps none.
    void dropCertificate(const std::string& container, std::uint32_t keySpec);

    // The serial number, trailing white space removed.
    std::wstring keyText() const;
    // The serial number's 16 bytes as the record holds them.
    std::string serialBytes() const;
    // Whether `other` is an item of the same key: the same slot and serial number.
    bool sameKey(const CQuillTokenItem& other) const;
    // The label (UTF-8, at most 64 characters), trailing white space removed.
    std::wstring labelText() const;
    // The device name (offset 56), for the device-form reader path.
    std::string deviceName() const;

    // Deletes the item whatever its reference count (Release does so at the last one).
    void Destroy() override;

protected:
    explicit CQuillTokenItem(std::uint32_t slot);
    ~CQuillTokenItem() override;

private:
    std::uint32_t mark_ = kValidMark;
    std::uint32_t slot_ = 0;
    std::uint8_t record_[kToolRecordSize] = {};
    std::uint32_t keyPairCount_ = 0;
    std::map<std::uint32_t, std::unique_ptr<CQuillCertItem>> keyPairs_;
};

// The concrete, reference-counted item.
template <typename T> class CSmartObject final : public T {
public:
    // A new object holding one reference (the caller's).
    template <typename... Args> static CSmartObject* create(Args&&... args)
    {
        auto* object = new CSmartObject(std::forward<Args>(args)...);
        object->AddRef();
        return object;
    }
    unsigned long AddRef() override { return ++count_; }
    unsigned long Release() override
    {
        const unsigned long left = --count_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    template <typename... Args>
    explicit CSmartObject(Args&&... args)
        : T(std::forward<Args>(args)...)
    {
    }
    unsigned long count_ = 0;
};

// One reference on a shared item, released with the holder.
template <typename T> class SmartRef {
public:
    SmartRef() = default;
    explicit SmartRef(T* item)
        : item_(item) // takes a new reference
    {
        if (item_)
            item_->AddRef();
    }
    SmartRef(const SmartRef& other)
        : SmartRef(other.item_)
    {
    }
    SmartRef(SmartRef&& other) noexcept
        : item_(std::exchange(other.item_, nullptr))
    {
    }
    SmartRef& operator=(SmartRef other) noexcept
    {
        std::swap(item_, other.item_);
        return *this;
    }
    ~SmartRef() { reset(); }
    void reset()
    {
        if (auto* old = std::exchange(item_, nullptr))
            old->Release();
    }
    T* get() const { return item_; }
    T* operator->() const { return item_; }
    explicit operator bool() const { return item_ != nullptr; }

private:
    T* item_ = nullptr;
};

using TokenItemRef = SmartRef<CQuillTokenItem>;

// The plugged-in keys, rebuilt on every arrival or removal notice.
class CQuillTokenList {
public:
    CQuillTokenList(const TokenFunctions& token, CspBinding& csp);
    ~CQuillTokenList();
    CQuillTokenList(const CQuillTokenList&) = delete;
    CQuillTokenList& operator=(const CQuillTokenList&) = delete;

    // Empties the list and lists every key the token library reports (at most 10).
    void rebuild();
    std::size_t count() const;
    // The items in walk order: ascending slot modulo 17 (the map's 17 bins).
    std::vector<TokenItemRef> items() const;

    // Reads an item's device information again; 0xE011FFFF without an item.
    TokenResult refreshDeviceInfo(CQuillTokenItem* item);
    // Deletes a key pair's certificate on the key; 0 or the provider's error, 0xE011FFFF
    // without an item. On success the key pair's entry keeps no certificate, in `item` and
    // in the list's own item of that key, so that no page lists it again.
    DWORD deleteCertificate(CQuillTokenItem* item, const CQuillCertItem& pair);

    const TokenFunctions& token() const { return token_; }

private:
    using Item = CSmartObject<CQuillTokenItem>;

    void clear();
    void addKeyPairs(Item& item);

    const TokenFunctions& token_;
    CspBinding& csp_;
    SlotBins<Item*> items_; // one reference on each item
};

} // namespace z7::tool
