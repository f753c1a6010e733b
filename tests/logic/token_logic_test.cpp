/*
 * Checks the virtual key's login, PIN change, initialisation and parameter handling on a
 * VirtualKey that each test builds with freshKey. Every call takes the key by reference and
 * changes its fields. Each test therefore checks both the result in the returned Outcome and the
 * key's pin, tries, containers or parameters afterwards. A wrong PIN answers token::kWrongPinBase
 * plus the tries left, and a right one restores the full count.
 */
#include "init_record.h"
#include "token_logic.h"

#include <gtest/gtest.h>

using namespace z7;
using namespace z7::vkey;

namespace {

// Records built with this key are accepted by initToken. A record built with any other key is
// refused.
const std::array<std::uint8_t, 16> kInitKey
    = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };

VirtualKey freshKey()
{
    VirtualKey key;
    key.serial = "S";
    key.device = "D";
    key.pin = "12345678";
    key.maxTries = key.tries = 4;
    // The single container lets a successful initialisation be seen to empty the list.
    key.containers.push_back({ "Box", { { 1 }, { 2 } }, {} });
    return key;
}

const std::uint8_t* bytes(const char* s) { return reinterpret_cast<const std::uint8_t*>(s); }

} // namespace

TEST(TokenLogic, WrongPinsCountDownToALockedKey)
{
    VirtualKey key = freshKey();
    // Each wrong PIN spends a try: 4 becomes 3, then 3 becomes 2.
    EXPECT_EQ(login(key, 2, bytes("00000000"), 8).result, token::kWrongPinBase + 3);
    EXPECT_EQ(login(key, 2, bytes("00000000"), 8).result, token::kWrongPinBase + 2);
    EXPECT_EQ(login(key, 2, bytes("12345678"), 8).result, token::kOk);
    EXPECT_EQ(key.tries, 4) << "a right PIN restores the full count";
    // From the restored 4, four wrong PINs answer with 3, 2, 1 and 0 tries left.
    for (int left = 3; left >= 0; --left)
        EXPECT_EQ(login(key, 2, bytes("1"), 1).result,
            token::kWrongPinBase + static_cast<std::uint32_t>(left));
    // With no tries left, even the right PIN only gets the base code, and changePin is refused the
    // same way.
    EXPECT_EQ(login(key, 2, bytes("12345678"), 8).result, token::kWrongPinBase) << "locked";
    EXPECT_EQ(
        changePin(key, 2, bytes("12345678"), 8, bytes("87654321"), 8).result, token::kWrongPinBase);
    EXPECT_EQ(key.pin, "12345678");
}

TEST(TokenLogic, PinChangeNeedsTheOldPin)
{
    VirtualKey key = freshKey();
    // A seven-character old PIN is wrong and costs a try, taking the count from 4 to 3.
    EXPECT_EQ(changePin(key, 2, bytes("1234567"), 7, bytes("87654321"), 8).result,
        token::kWrongPinBase + 3);
    EXPECT_EQ(key.pin, "12345678");
    const Outcome ok = changePin(key, 2, bytes("12345678"), 8, bytes("87654321"), 8);
    EXPECT_EQ(ok.result, token::kOk);
    EXPECT_TRUE(ok.changed);
    EXPECT_EQ(key.pin, "87654321");
    // The successful change restored the count from 3 back to 4.
    EXPECT_EQ(key.tries, 4);
}

TEST(TokenLogic, RefusesPinsItCannotHold)
{
    VirtualKey key = freshKey();
    std::uint8_t longPin[65];
    std::memset(longPin, '1', sizeof longPin);
    // 65 bytes is refused as a length, and so is a null PIN given with a nonzero length.
    EXPECT_EQ(login(key, 2, longPin, 65).result, result::kBadPinLength);
    EXPECT_EQ(login(key, 2, nullptr, 8).result, result::kBadPinLength);
    EXPECT_EQ(login(key, 7, bytes("12345678"), 8).result, result::kBadParameter);
    EXPECT_EQ(
        changePin(key, 2, bytes("12345678"), 8, bytes("a\nb"), 3).result, result::kBadPinLength);
    EXPECT_EQ(key.tries, 4) << "a refused call is not a wrong PIN";
}

TEST(TokenLogic, FormatNeedsTheInitialisationKey)
{
    VirtualKey key = freshKey();
    // One try left, so the reset to the full count of 4 is visible.
    key.tries = 1;
    std::uint8_t record[kInitRecordSize];
    const std::array<std::uint8_t, 16> wrong = {};
    buildInitRecord(record, wrong.data(), bytes("11112222"), 8);
    EXPECT_EQ(initToken(key, record, kInitKey).result, result::kBadInitRecord);
    // The refused record left the containers untouched.
    EXPECT_EQ(key.containers.size(), 1u);

    buildInitRecord(record, kInitKey.data(), bytes("11112222"), 8);
    EXPECT_EQ(initToken(key, record, kInitKey).result, token::kOk);
    EXPECT_EQ(key.pin, "11112222");
    EXPECT_EQ(key.tries, 4);
    EXPECT_TRUE(key.containers.empty());

    // Changing the record's first byte makes an otherwise accepted record refused.
    record[0] = 63;
    EXPECT_EQ(initToken(key, record, kInitKey).result, result::kBadInitRecord);
}

TEST(TokenLogic, KeyParameters)
{
    VirtualKey key = freshKey();
    key.tries = 3;
    std::uint8_t info[8];
    // The buffer is filled with 0xFF first, so a byte the call writes can be told from one it left
    // alone.
    std::memset(info, 0xFF, sizeof info);
    EXPECT_EQ(manTokenParam(key, token::kParamPinInfo, info).result, token::kOk);
    EXPECT_EQ(info[2], 3);

    // The label is padded with spaces to 32 characters, and the key stores it with the padding
    // trimmed.
    char label[33] = "Office key                      ";
    EXPECT_EQ(manTokenParam(key, token::kParamLabel, label).result, token::kOk);
    EXPECT_EQ(key.label, "Office key");

    std::uint16_t index = 7;
    // Index 7 is accepted and 11 is refused.
    EXPECT_EQ(manTokenParam(key, token::kParamLanguage, &index).result, token::kOk);
    EXPECT_EQ(key.languageIndex, 7);
    index = 11;
    EXPECT_EQ(manTokenParam(key, token::kParamLanguage, &index).result, result::kBadParameter);

    std::uint16_t mask = 0;
    key.charsetMask = 0x0200;
    EXPECT_EQ(manTokenParam(key, token::kParamCharsetMask, &mask).result, token::kOk);
    EXPECT_EQ(mask, 0x0200);
    // Refresh takes no buffer. An unknown parameter, or a label without a buffer, is refused.
    EXPECT_EQ(manTokenParam(key, token::kParamRefresh, nullptr).result, token::kOk);
    EXPECT_EQ(manTokenParam(key, 12345, &mask).result, result::kBadParameter);
    EXPECT_EQ(manTokenParam(key, token::kParamLabel, nullptr).result, result::kBadParameter);
}
