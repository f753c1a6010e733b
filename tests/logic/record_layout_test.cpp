// The records that cross into the token library, pinned at the byte offsets the library
// expects. The offsets here are written out as numbers on purpose: the suite and the
// virtual U-shield share one header, so a wrong constant there would move writer and
// reader together and no round trip would notice.
#include "device_record.h"
#include "init_record.h"
#include "key_file.h"
#include "token_abi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace z7;

namespace {

std::uint32_t u32(const std::uint8_t* record, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, record + at, 4);
    return v;
}

const void* pointerAt(const std::uint8_t* record, std::size_t at)
{
    const void* p;
    std::memcpy(&p, record + at, sizeof p);
    return p;
}

std::string textAt(const std::uint8_t* record, std::size_t at, std::size_t width)
{
    return std::string(reinterpret_cast<const char*>(record + at), width);
}

} // namespace

TEST(RecordLayout, InitialisationRecordFieldsAndTagPointer)
{
    const std::uint8_t initKey[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    const std::uint8_t pin[] = { '9', '7', '5', '3', '1', '8', '6', '4', '2' };
    std::uint8_t record[64];
    std::memset(record, 0xCC, sizeof record);
    buildInitRecord(record, initKey, pin, sizeof pin);

    EXPECT_EQ(u32(record, 0), 64u) << "size";
    EXPECT_EQ(u32(record, 4), 16u);
    EXPECT_EQ(u32(record, 8), 16u) << "initialisation key length";
    EXPECT_EQ(pointerAt(record, 12), initKey);
    EXPECT_EQ(u32(record, 20), 6u);
    EXPECT_EQ(u32(record, 24), 9u) << "PIN length";
    EXPECT_EQ(pointerAt(record, 28), pin);
    EXPECT_EQ(u32(record, 36), 0u);
    const auto* tag = static_cast<const char*>(pointerAt(record, 40));
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag, "PLW") << "the tag pointer names the terminated text";

    // Every byte that is no field is zero (pointers are pointer-sized).
    std::set<std::size_t> used;
    for (std::size_t at : { 0u, 4u, 8u, 20u, 24u, 36u })
        for (std::size_t i = 0; i < 4; ++i)
            used.insert(at + i);
    for (std::size_t at : { 12u, 28u, 40u })
        for (std::size_t i = 0; i < sizeof(void*); ++i)
            used.insert(at + i);
    for (std::size_t i = 0; i < sizeof record; ++i) {
        if (!used.count(i)) {
            EXPECT_EQ(record[i], 0) << "byte " << i;
        }
    }

    // The library's side reads the same offsets.
    std::uint8_t raw[64] = {};
    const std::uint32_t size = 64, keyLength = 16, pinLength = 9;
    const void* keyPointer = initKey;
    const void* pinPointer = pin;
    const char* tagText = "PLW";
    std::memcpy(raw + 0, &size, 4);
    std::memcpy(raw + 8, &keyLength, 4);
    std::memcpy(raw + 12, &keyPointer, sizeof keyPointer);
    std::memcpy(raw + 24, &pinLength, 4);
    std::memcpy(raw + 28, &pinPointer, sizeof pinPointer);
    std::memcpy(raw + 40, &tagText, sizeof tagText);
    const InitRecordView view = readInitRecord(raw);
    EXPECT_EQ(view.size, 64u);
    EXPECT_EQ(view.keyLength, 16u);
    EXPECT_EQ(view.key, initKey);
    EXPECT_EQ(view.pinLength, 9u);
    EXPECT_EQ(view.pin, pin);
    EXPECT_EQ(view.tag, tagText);
}

TEST(RecordLayout, DeviceRecordFieldsOfBothForms)
{
    // Readers: the 400-byte record of the COM objects (device name 40, serial 248,
    // language index 340) and the tool's 396-byte record (device name 56, serial 248).
    std::uint8_t full[400] = {};
    std::memcpy(full + 40, "QT-FULL-40", 10);
    std::memcpy(full + 248, "SERIAL-AT-248", 13);
    full[340] = 0x34;
    full[341] = 0x12;
    EXPECT_EQ(device_record::readText(full, device_record::full::kDeviceName, 16), "QT-FULL-40");
    EXPECT_EQ(device_record::readText(full, device_record::full::kSerial, 16), "SERIAL-AT-248");
    EXPECT_EQ(device_record::read16(full, device_record::full::kLanguageIndex), 0x1234);

    std::uint8_t tool[396] = {};
    std::memcpy(tool + 56, "QT-TOOL-56", 10);
    std::memcpy(tool + 248, "TOOL-SERIAL-248", 15);
    EXPECT_EQ(device_record::readText(tool, device_record::tool::kDeviceName, 16), "QT-TOOL-56");
    EXPECT_EQ(device_record::readText(tool, device_record::tool::kSerial, 16), "TOOL-SERIAL-248");

    // Writer: the virtual U-shield fills the same bytes.
    vkey::VirtualKey key;
    key.serial = "PLW0000000000042";
    key.device = "QT000042";
    key.languageIndex = 7;
    std::uint8_t written[400];
    vkey::fillDeviceRecord(key, token::kMaskFull, written);
    EXPECT_EQ(u32(written, 0), 400u);
    EXPECT_EQ(textAt(written, 40, 16), std::string("QT000042") + std::string(8, '\0'));
    EXPECT_EQ(textAt(written, 248, 16), "PLW0000000000042");
    EXPECT_EQ(written[340], 7);
    EXPECT_EQ(written[341], 0);

    std::uint8_t writtenTool[396];
    vkey::fillDeviceRecord(key, token::kMaskTool, writtenTool);
    EXPECT_EQ(u32(writtenTool, 0), 396u);
    EXPECT_EQ(textAt(writtenTool, 56, 16), std::string("QT000042") + std::string(8, '\0'));
    EXPECT_EQ(textAt(writtenTool, 248, 16), "PLW0000000000042");
}
