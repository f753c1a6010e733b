// The tool's key list over the linked (virtual) token library and the provider module.
#include "cert_logic.h"
#include "device_record.h"
#include "token_linked.h"
#include "token_list.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace z7;
using tool::CQuillCertItem;
using tool::CQuillTokenItem;
using tool::TokenItemRef;

namespace {

// Tests the tool's key list as it is rebuilt from the linked token library's slot list and device
// reads and from the provider's containers on a set of virtual keys that logs every call. Tests
// swap entries of the fixture's `token` table for the hooked functions after the list is built,
// and expect the hooks to run. Those functions pass each call through to linkedToken() and then
// run the callbacks in the global `hooks`, so a test can change the reported slots or the plugged
// key in the middle of a rebuild. TearDown resets `hooks` so that callbacks and records do not
// carry into the next test. Call order is checked by filtering the virtual keys' log by line
// prefix.
constexpr std::uint32_t kNotAvailable = 0xE011FFFF;
// Expected from deleteCertificate when the queued answer to the prompt is "cancel".
constexpr std::uint32_t kCancelledByUser = 0x8010006E;

// Hooks around the linked token library, for what the key files alone cannot arrange.
struct TokenHooks {
    // Runs only after a successful slot query, with the slot array and count by reference, so it
    // can shrink, grow or duplicate what the list sees.
    std::function<void(std::uint32_t* slots, std::uint32_t& count)> afterSlotList;
    std::function<void()> afterDeviceInfo;
    // Count the list offered on entry, before the library overwrites it; this is how the first
    // test sees the list's capacity of ten.
    std::uint32_t slotCountAsked = 0;
    // Taken before the real read, so it shows what the list put in the record, not what the
    // library wrote back.
    std::vector<std::uint32_t> sizeWordsGiven; // first word of each record handed over
};
TokenHooks hooks;

// Records the offered count, forwards the call, then lets the test edit the result if the query
// succeeded.
TokenResult Z7_CALL hookedSlotList(
    std::uint32_t present, std::uint32_t* slots, std::uint32_t* count)
{
    hooks.slotCountAsked = *count;
    const TokenResult result = tool::linkedToken().getSlotList(present, slots, count);
    if (result == 0 && hooks.afterSlotList)
        hooks.afterSlotList(slots, *count);
    return result;
}

// Unlike the slot hook, the callback runs whatever the read returned.
TokenResult Z7_CALL hookedDeviceInfo(std::uint32_t slot, std::uint32_t mask, void* record)
{
    // First 32-bit word of the record buffer, read at offset 0 as the list passes it in.
    hooks.sizeWordsGiven.push_back(device_record::read32(static_cast<std::uint8_t*>(record), 0));
    const TokenResult result = tool::linkedToken().getDeviceInfo(slot, mask, record);
    if (hooks.afterDeviceInfo)
        hooks.afterDeviceInfo();
    return result;
}

// Any bytes do: the list only needs the export to succeed.
std::vector<std::uint8_t> publicBlob()
{
    return { 0x06, 0x02, 0x00, 0x00, 0x00, 0xA4, 'R', 'S', 'A', '1' };
}

// A key pair whose public blob is the dummy export and whose certificate is the named fixture
// file.
vkey::KeyPair pairWith(const wchar_t* fixture)
{
    return { publicBlob(), test::readFixture(fixture) };
}

// Expected log line for the refresh after a key's containers; the slot goes out with bit
// 0x20000000 set, so slot 2 logs as 536870914.
std::string refreshCall(std::uint32_t slot)
{
    return "QuillT_ManTokenParam slot=" + std::to_string(slot | 0x20000000u) + " id=100101";
}

std::string deviceInfoCall(std::uint32_t slot)
{
    // Expected log line for one device read of `slot`.
    return "QuillT_GetDeviceInfo slot=" + std::to_string(slot) + " mask=917504";
}

class KeyList : public ::testing::Test {
protected:
    // Clears the global hooks so the next test starts with no callbacks and empty records.
    void TearDown() override { hooks = {}; }

    void plugPlain(std::initializer_list<std::uint32_t> slots)
    {
        for (std::uint32_t slot : slots) {
            char serial[17];
            // Serial is "PLW" plus the slot zero-padded to 13 digits, 16 characters plus NUL, so
            // slot 5 gives "PLW0000000000005"; the device name is "QT5".
            std::snprintf(serial, sizeof serial, "PLW%013u", slot);
            keys.plug(slot, test::VirtualKeys::makeKey(serial, "QT" + std::to_string(slot)));
        }
    }

    // Slots in the order the list hands out its items.
    std::vector<std::uint32_t> listedSlots() const
    {
        std::vector<std::uint32_t> slots;
        for (const auto& item : list.items())
            slots.push_back(item->slot());
        return slots;
    }

    // Fails the test unless exactly one item is listed; returns an empty reference when there is
    // none, so callers ASSERT_TRUE it.
    TokenItemRef only() const
    {
        auto items = list.items();
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? TokenItemRef {} : items.front();
    }

    // The token library's calls, in order.
    std::vector<std::string> tokenCalls() const
    {
        std::vector<std::string> lines;
        for (const auto& line : keys.calls())
            if (line.rfind("QuillT_", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // Index of the first logged call, provider calls included, that starts with `prefix`, or -1;
    // comparing two indexes checks call order.
    std::ptrdiff_t callIndex(const std::string& prefix) const
    {
        const auto calls = keys.calls();
        const auto at = std::find_if(calls.begin(), calls.end(),
            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        return at == calls.end() ? -1 : at - calls.begin();
    }

    test::VirtualKeys keys;
    CspBinding csp;
    TokenFunctions token = tool::linkedToken();
    tool::CQuillTokenList list { token, csp };
};

} // namespace

// First rebuild runs with no keys plugged.
TEST_F(KeyList, ListsAtMostTenKeysAndNothingWhenTheSlotQueryFails)
{
    list.rebuild();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_TRUE(list.items().empty());

    plugPlain({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    token.getSlotList = hookedSlotList;
    list.rebuild();
    // Twelve keys are plugged, but the list offers room for only ten slots.
    EXPECT_EQ(hooks.slotCountAsked, 10u);
    EXPECT_EQ(list.count(), 10u);
    EXPECT_EQ(listedSlots(), (std::vector<std::uint32_t> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));

    // A library that claims more than it was given room for is held to ten.
    hooks.afterSlotList = [](std::uint32_t*, std::uint32_t& count) { count = 12; };
    // Clears the log so only this rebuild's device reads are counted.
    keys.clearLogs();
    list.rebuild();
    EXPECT_EQ(list.count(), 10u);
    const auto calls = tokenCalls();
    // Exactly ten device reads: slots past the tenth are never read even though the count says
    // twelve.
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(),
            [](const std::string& line) { return line.rfind("QuillT_GetDeviceInfo", 0) == 0; }),
        10);

    // Fault line: call name and the result the virtual library returns for it.
    keys.setFaults("QuillT_GetSlotList 0xE0110001\n");
    list.rebuild();
    EXPECT_EQ(list.count(), 0u) << "a failing query also drops the keys listed before";
}

TEST_F(KeyList, LeavesOutAKeyWhoseDeviceInformationCannotBeRead)
{
    struct Case {
        const char* what;
        const char* faults;
        std::uint32_t pulledAfterSlotList; // 0: none
        std::vector<std::uint32_t> listed;
    };
    const Case cases[] = {
        { "device read fails", "QuillT_GetDeviceInfo 0xE0110001\n", 0, {} },
        { "key pulled after the slot list", "", 2, { 1, 3 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plugPlain({ 1, 2, 3 });
        auto key = keys.read(2);
        key.containers = { { "PLW-RSA-2", pairWith(L"rsa2048.der"), {} } };
        keys.plug(2, key);
        keys.setFaults(c.faults);
        token.getSlotList = hookedSlotList;
        // Captures the case by reference; pulling slot 2 between the slot list and the device
        // reads makes its device read fail.
        hooks.afterSlotList = [&](std::uint32_t*, std::uint32_t&) {
            if (c.pulledAfterSlotList)
                keys.pull(c.pulledAfterSlotList);
        };
        keys.clearLogs();

        list.rebuild();
        EXPECT_EQ(listedSlots(), c.listed);
        // Every reported slot gets a device read, but only a listed one gets the refresh call.
        std::vector<std::string> expected { "QuillT_GetSlotList present=1" };
        for (std::uint32_t slot : { 1u, 2u, 3u }) {
            expected.push_back(deviceInfoCall(slot));
            if (std::find(c.listed.begin(), c.listed.end(), slot) != c.listed.end())
                expected.push_back(refreshCall(slot));
        }
        EXPECT_EQ(tokenCalls(), expected);
        // Slot 2 is left out in both cases, so its container must never be opened.
        EXPECT_EQ(callIndex("CPAcquireContext path=\\\\.\\Korvanet QuillToken 2\\"), -1)
            << "no container of a left-out key is read";
    }
}

TEST_F(KeyList, ListsASlotReportedTwiceOnce)
{
    plugPlain({ 6 });
    auto key = keys.read(6);
    key.containers = { { "PLW-RSA-6", pairWith(L"rsa2048.der"), pairWith(L"rsa1024.der") } };
    keys.plug(6, key);
    token.getSlotList = hookedSlotList;
    // Appends a copy of the first slot, so slot 6 is reported twice.
    hooks.afterSlotList
        = [](std::uint32_t* slots, std::uint32_t& count) { slots[count++] = slots[0]; };
    // The key is renamed between the two device reads: the second read wins.
    token.getDeviceInfo = hookedDeviceInfo;
    // Renames and replugs the key after each read, so the first read sees the old label and the
    // second sees "Second".
    hooks.afterDeviceInfo = [&] {
        key.label = "Second";
        keys.plug(6, key);
    };

    list.rebuild();
    const TokenItemRef item = only();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->slot(), 6u);
    EXPECT_EQ(item->labelText(), L"Second");
    ASSERT_EQ(item->keyPairs().size(), 2u) << "the second listing replaces the first";
    // The replacing listing numbers its key pairs from 1 again.
    EXPECT_EQ(item->keyPairs().begin()->first, 1u);
}

TEST_F(KeyList, MakesOneEntryPerKeyPairInContainerOrder)
{
    const auto rsa2048 = test::readFixture(L"rsa2048.der");
    const auto rsa1024 = test::readFixture(L"rsa1024.der");
    const auto sm2 = test::readFixture(L"sm2.der");
    auto key = test::VirtualKeys::makeKey("PLW0000000000004", "QT000004");
    // Of these six containers, GARBLED and NO-KEY produce no entry; the 254-character name is kept
    // whole.
    key.containers = {
        { "PLW-BOTH", pairWith(L"rsa2048.der"), pairWith(L"sm2.der") },
        { "PLW-SIGN-ONLY", {}, pairWith(L"rsa1024.der") },
        { "PLW-NO-CERT", { publicBlob(), {} }, {} },
        { "PLW-GARBLED", pairWith(L"not-a-cert.bin"), {} },
        { "PLW-NO-KEY", { {}, rsa2048 }, {} }, // a certificate without key pair
        { std::string(254, 'C'), {}, pairWith(L"rsa2048.der") },
    };
    keys.plug(4, key);

    list.rebuild();
    const TokenItemRef item = only();
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->valid());

    struct Entry {
        std::string container;
        std::uint32_t keySpec;
        bool present;
        std::uint32_t algorithm;
        const std::vector<std::uint8_t>* certificate;
    };
    const std::vector<std::uint8_t> none;
    // Container order is kept, and within a container the exchange pair (spec 1) comes before the
    // signature pair (spec 2); a pair without a certificate is still listed, marked not present
    // and with no bytes.
    const Entry expected[] = {
        { "PLW-BOTH", 1, true, kAlgorithmRsa, &rsa2048 }, // 270-byte public key
        { "PLW-BOTH", 2, true, kAlgorithmSm2, &sm2 }, // 65-byte public key
        { "PLW-SIGN-ONLY", 2, true, kAlgorithmRsa, &rsa1024 },
        { "PLW-NO-CERT", 1, false, kAlgorithmRsa, &none },
        { std::string(254, 'C'), 2, true, kAlgorithmRsa, &rsa2048 },
    };
    ASSERT_EQ(item->keyPairs().size(), std::size(expected));
    std::uint32_t number = 0;
    for (const auto& [id, pair] : item->keyPairs()) {
        const Entry& want = expected[number++];
        SCOPED_TRACE(want.container.substr(0, 16) + " spec " + std::to_string(want.keySpec));
        // Ids run 1, 2, 3 in listing order.
        EXPECT_EQ(id, number);
        EXPECT_TRUE(pair->valid());
        EXPECT_EQ(pair->containerName(), want.container);
        EXPECT_EQ(pair->keySpec(), want.keySpec);
        EXPECT_EQ(pair->certificatePresent(), want.present);
        EXPECT_EQ(pair->algorithm(), want.algorithm);
        const std::vector<std::uint8_t> bytes(
            pair->certificate(), pair->certificate() + pair->certificateLength());
        EXPECT_EQ(bytes, *want.certificate);
    }
}

TEST_F(KeyList, RefreshesEachKeyAfterItsContainersWhateverTheResult)
{
    plugPlain({ 2, 5 });
    for (std::uint32_t slot : { 2u, 5u }) {
        auto key = keys.read(slot);
        key.containers = { { "PLW-RSA", pairWith(L"rsa1024.der"), {} } };
        keys.plug(slot, key);
    }
    // Every refresh call fails.
    keys.setFaults("QuillT_ManTokenParam 0xE0110001\n");

    list.rebuild();
    EXPECT_EQ(tokenCalls(),
        (std::vector<std::string> { "QuillT_GetSlotList present=1", deviceInfoCall(2),
            refreshCall(2), deviceInfoCall(5), refreshCall(5) }));
    const auto acquire = callIndex("CPAcquireContext path=\\\\.\\Korvanet QuillToken 2\\PLW-RSA");
    EXPECT_GE(acquire, 0);
    // The first key's container is opened before that key's refresh.
    EXPECT_LT(acquire, callIndex(refreshCall(2)));
    ASSERT_EQ(list.count(), 2u) << "the refresh result is ignored";
    for (const auto& item : list.items())
        EXPECT_EQ(item->keyPairs().size(), 1u);
}

TEST_F(KeyList, WalksBySlotModuloSeventeenNewestFirstWithinABin)
{
    plugPlain({ 3, 20, 1, 34 }); // reported 1, 3, 20, 34; bins 1, 3, 3, 0
    list.rebuild();
    // Bin 0 holds 34, bin 1 holds 1, and bin 3 holds 20 and 3; 20 was reported after 3, so it
    // comes first.
    EXPECT_EQ(listedSlots(), (std::vector<std::uint32_t> { 34, 1, 20, 3 }));
    EXPECT_EQ(list.count(), 4u);
}

TEST_F(KeyList, AHeldItemOutlivesRebuildsAndTheList)
{
    auto key = test::VirtualKeys::makeKey("PLW0000000000007", "QT000007");
    key.containers = { { "PLW-RSA-7", pairWith(L"rsa2048.der"), {} } };
    keys.plug(7, key);
    list.rebuild();

    TokenItemRef held = list.items().front();
    const std::vector<std::uint8_t> record(held->record(), held->record() + tool::kToolRecordSize);
    // AddRef returns the new count; the extra reference is dropped again on the next line.
    EXPECT_EQ(held->AddRef(), 3u) << "the list, the holder and this call";
    held->Release();

    // The rebuild drops the list's reference, but `held` keeps the old item with its record, texts
    // and certificate.
    keys.pull(7);
    list.rebuild();
    EXPECT_EQ(list.count(), 0u);
    ASSERT_TRUE(held->valid());
    EXPECT_EQ(held->slot(), 7u);
    EXPECT_EQ(
        std::vector<std::uint8_t>(held->record(), held->record() + tool::kToolRecordSize), record);
    EXPECT_EQ(held->keyText(), L"PLW0000000000007");
    ASSERT_EQ(held->keyPairs().size(), 1u);
    const CQuillCertItem& pair = *held->keyPairs().at(1);
    EXPECT_EQ(std::vector<std::uint8_t>(
                  pair.certificate(), pair.certificate() + pair.certificateLength()),
        test::readFixture(L"rsa2048.der"));
    // Count 2 after AddRef means `held` is now the only owner.
    EXPECT_EQ(held->AddRef(), 2u);
    EXPECT_EQ(held->Release(), 1u) << "the holder's is the last reference";

    keys.plug(7, key);
    TokenItemRef kept;
    {
        // A second list that is destroyed at the end of this block while `kept` holds its item.
        tool::CQuillTokenList local(token, csp);
        local.rebuild();
        kept = local.items().front();
    }
    ASSERT_TRUE(kept->valid());
    EXPECT_EQ(kept->keyPairs().size(), 1u);
    EXPECT_EQ(kept->AddRef(), 2u) << "the list released its reference when it went";
    EXPECT_EQ(kept->Release(), 1u);
}

TEST_F(KeyList, ShowsSerialLabelAndDeviceNameWithoutPadding)
{
    namespace f = device_record::tool;
    struct Case {
        std::string serial, label, device; // raw field bytes
        std::wstring keyText, labelText;
        std::string deviceName;
    };
    const Case cases[] = {
        { "PLW0000000000001", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "QT000001QT000001",
            L"PLW0000000000001", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
            "QT000001QT000001" }, // full width, no terminator
        { "SN 42           ", "\xE6\x88\x91\xE7\x9A\x84U\xE7\x9B\xBE    ", "QT2", L"SN 42",
            L"\u6211\u7684U\u76FE", "QT2" }, // blank-padded, UTF-8 label
        { std::string("SN42\0\0\0\0\0\0\0\0\0\0\0\0", 16), std::string("Spare\t \0xyz", 11),
            std::string("QT3\0zz", 6), L"SN42", L"Spare", "QT3" }, // NUL-padded
        { "", "", "", L"", L"", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        // Zeroed record; a '!' right after each field catches any read that runs past the field's
        // width.
        std::array<std::uint8_t, tool::kToolRecordSize> record {};
        // Bytes right after each field must not be read into it.
        for (std::size_t after : { f::kSerial + 16, f::kLabel + 32, f::kDeviceName + 16 })
            record[after] = '!';
        std::memcpy(&record[f::kSerial], c.serial.data(), c.serial.size());
        std::memcpy(&record[f::kLabel], c.label.data(), c.label.size());
        std::memcpy(&record[f::kDeviceName], c.device.data(), c.device.size());

        // Item for slot 9; `item` takes its own reference before the one from create is dropped.
        auto* created = tool::CSmartObject<CQuillTokenItem>::create(9u);
        TokenItemRef item(created);
        created->Release();
        item->setRecord(record.data());
        EXPECT_EQ(item->keyText(), c.keyText);
        EXPECT_EQ(item->labelText(), c.labelText);
        EXPECT_EQ(item->deviceName(), c.deviceName);
    }

    auto key = test::VirtualKeys::makeKey("PLW2026000000001", "QT2026A1");
    key.label = "\xE6\x88\x91\xE7\x9A\x84U\xE7\x9B\xBE"; // UTF-8 in the key file
    keys.plug(1, key);
    list.rebuild();
    const TokenItemRef listed = only();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->keyText(), L"PLW2026000000001");
    EXPECT_EQ(listed->labelText(), L"\u6211\u7684U\u76FE");
    EXPECT_EQ(listed->deviceName(), "QT2026A1");
}

TEST_F(KeyList, RefreshesDeviceInformationOnlyWhenTheReadSucceeds)
{
    // No item: returns kNotAvailable without a device read.
    EXPECT_EQ(list.refreshDeviceInfo(nullptr), kNotAvailable);

    auto key = test::VirtualKeys::makeKey("PLW0000000000003", "QT000003");
    key.label = "Old";
    keys.plug(3, key);
    // Hooked so the size words of this rebuild and of both refreshes are recorded.
    token.getDeviceInfo = hookedDeviceInfo;
    list.rebuild();
    const TokenItemRef item = only();
    ASSERT_TRUE(item);

    key.label = "New";
    keys.plug(3, key);
    keys.setFaults("QuillT_GetDeviceInfo 0xE0110005\n");
    // A failing read must leave the item's record byte for byte as it was.
    const std::vector<std::uint8_t> before(item->record(), item->record() + tool::kToolRecordSize);
    EXPECT_EQ(list.refreshDeviceInfo(item.get()), 0xE0110005u);
    EXPECT_EQ(
        std::vector<std::uint8_t>(item->record(), item->record() + tool::kToolRecordSize), before);

    keys.setFaults("");
    keys.clearLogs();
    EXPECT_EQ(list.refreshDeviceInfo(item.get()), 0u);
    EXPECT_EQ(item->labelText(), L"New");
    EXPECT_EQ(tokenCalls(), std::vector<std::string> { deviceInfoCall(3) });
    // Three reads in order: the rebuild, the failing refresh, then the succeeding one.
    EXPECT_EQ(hooks.sizeWordsGiven, (std::vector<std::uint32_t> { 0, 396, 396 }))
        << "a rebuild leaves the size word 0, a refresh sets it";

    // With the key gone the refresh fails and the label from the last good read stays.
    keys.pull(3);
    EXPECT_NE(list.refreshDeviceInfo(item.get()), 0u);
    EXPECT_EQ(item->labelText(), L"New");
}

TEST_F(KeyList, DeletesAKeyPairsCertificateOnTheKeyAndKeepsTheEntryWithoutIt)
{
    const auto rsa2048 = test::readFixture(L"rsa2048.der");
    const auto rsa1024 = test::readFixture(L"rsa1024.der");
    auto key = test::VirtualKeys::makeKey("PLW0000000000004", "QT000004");
    key.containers = { { "PLW-RSA-4", pairWith(L"rsa2048.der"), pairWith(L"rsa1024.der") } };

    struct Case {
        const char* answer;
        DWORD result;
        bool signatureCertificateLeft;
    };
    const Case cases[] = {
        { "pin 52525252", 0, false },
        { "cancel", kCancelledByUser, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        keys.plug(4, key);
        list.rebuild();
        const TokenItemRef item = only();
        ASSERT_TRUE(item);
        ASSERT_EQ(item->keyPairs().size(), 2u);
        // Id 2 is the signature pair of the single container, since the exchange pair is listed
        // first.
        const CQuillCertItem& signature = *item->keyPairs().at(2);

        keys.clearLogs();
        // No item: kNotAvailable and no provider call at all.
        EXPECT_EQ(list.deleteCertificate(nullptr, signature), kNotAvailable);
        EXPECT_TRUE(keys.calls().empty()) << "no item, no provider call";

        // The prompt consumes the queued answer: a PIN lets the delete go through (0), "cancel"
        // returns kCancelledByUser.
        keys.queueAnswers({ c.answer });
        EXPECT_EQ(list.deleteCertificate(item.get(), signature), c.result);
        EXPECT_TRUE(keys.remainingAnswers().empty());
        EXPECT_NE(
            callIndex(
                "CPAcquireContext path=\\\\.\\Korvanet QuillToken 4\\PLW-RSA-4 flags=0x00000000"),
            -1);
        EXPECT_NE(callIndex("CPGetUserKey spec=2"), -1);

        const auto onKey = keys.read(4);
        ASSERT_EQ(onKey.containers.size(), 1u);
        EXPECT_EQ(onKey.containers[0].exchange.certificate, rsa2048);
        // The signature certificate is gone from the key only when the PIN was given.
        EXPECT_EQ(onKey.containers[0].signature.certificate.empty(), !c.signatureCertificateLeft);

        // The entry stays; a deleted certificate leaves it, as the next rebuild lists it.
        ASSERT_EQ(item->keyPairs().size(), 2u);
        EXPECT_EQ(signature.certificatePresent(), c.signatureCertificateLeft);
        EXPECT_EQ(std::vector<std::uint8_t>(signature.certificate(),
                      signature.certificate() + signature.certificateLength()),
            c.signatureCertificateLeft ? rsa1024 : std::vector<std::uint8_t> {});
        // The exchange pair's entry keeps its certificate in both cases.
        EXPECT_TRUE(item->keyPairs().at(1)->certificatePresent());
    }
}
