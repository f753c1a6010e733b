/*
 * Checks the virtual key file format. parseKeyFile turns name=value text into a key and reports
 * failures through an optional error string. formatKeyFile writes a key back as text.
 * fillDeviceRecord copies a key into one of two device record forms, chosen by a token mask. The
 * shared sample text feeds both the round trip and the record checks.
 */
#include "device_record.h"
#include "key_file.h"
#include "token_abi.h"

#include <gtest/gtest.h>

using namespace z7;
using namespace z7::vkey;

namespace {

// The sample has a comment line, a CRLF line end after the first container, and two containers.
// Each container= line opens a container that the exchange and signature lines after it fill; the
// second container holds only a signature pair.
const char kSample[] = "# demo\n"
                       "serial=PLW0000000000001\n"
                       "device=QT000001\n"
                       "label=My Key\n"
                       "memory1=1000\n"
                       "memory2=24\n"
                       "count=3\n"
                       "language=1\n"
                       "languages=0x0301\n"
                       "pin=12345678\n"
                       "tries=4\n"
                       "maxtries=6\n"
                       "insertion=4000000000\n"
                       "container=Box-1\r\n"
                       "exchange.public=0102\n"
                       "exchange.cert=30820001\n"
                       "container=Box-2\n"
                       "signature.public=AA\n";

} // namespace

TEST(KeyFile, ParsesEveryFieldAndRoundTrips)
{
    std::string error;
    auto key = parseKeyFile(kSample, &error);
    ASSERT_TRUE(key) << error;
    EXPECT_EQ(key->serial, "PLW0000000000001");
    EXPECT_EQ(key->label, "My Key");
    EXPECT_EQ(key->count, 3);
    EXPECT_EQ(key->languageMask, 0x0301);
    EXPECT_EQ(key->tries, 4);
    EXPECT_EQ(key->insertion, 4000000000u);
    ASSERT_EQ(key->containers.size(), 2u);
    EXPECT_EQ(key->containers[0].name, "Box-1");
    // "30820001" is eight hex digits, so the certificate is 4 bytes.
    EXPECT_EQ(key->containers[0].exchange.certificate.size(), 4u);
    EXPECT_FALSE(key->containers[1].exchange.exists());
    EXPECT_TRUE(key->containers[1].signature.exists());

    // The round trip formats the key, parses that text and formats again, and both texts must
    // match.
    auto again = parseKeyFile(formatKeyFile(*key), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(formatKeyFile(*again), formatKeyFile(*key));
}

TEST(KeyFile, TriesDefaultToTheMaximum)
{
    // With tries absent, tries takes maxtries (9 here), and pin takes "52525252".
    auto key = parseKeyFile("serial=S\ndevice=D\nmaxtries=9\n");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->tries, 9);
    EXPECT_EQ(key->pin, "52525252");
}

TEST(KeyFile, RejectsWhatIsNotAValidKey)
{
    // The cases set these limits: a serial of at most 16 bytes and a label of at most 32 (33 is
    // refused). Tries may be at most 14 and never above maxtries. Numbers must be non-negative
    // with digits after 0x, and hex needs an even count of hex digits. Container names must be
    // unique, a pin must not be empty, and texts may hold no control bytes.
    const char* bad[] = {
        "", // no serial, no device
        "serial=S\n", // no device
        "serial=S\ndevice=D\nflavour=x\n", // unknown name
        "serial=12345678901234567\ndevice=D\n", // serial over 16 bytes
        "serial=S\ndevice=D\nlabel=123456789012345678901234567890123\n",
        "serial=S\ndevice=D\ntries=15\n", // over 14 tries
        "serial=S\ndevice=D\ntries=7\nmaxtries=6\n", "serial=S\ndevice=D\nmemory1=-1\n",
        "serial=S\ndevice=D\nmemory1=0x\n",
        "serial=S\ndevice=D\nexchange.public=01\n", // pair outside a container
        "serial=S\ndevice=D\ncontainer=C\nexchange.cert=0\n", // odd hex
        "serial=S\ndevice=D\ncontainer=C\nexchange.cert=zz\n",
        "serial=S\ndevice=D\ncontainer=C\ncontainer=C\n", // duplicate container
        "serial=S\ndevice=D\npin=\n", "serial=S\ndevice=D\nno equals sign\n",
        "serial=S\x01\ndevice=D\n", // control byte in a text
    };
    for (const char* text : bad)
        EXPECT_FALSE(parseKeyFile(text)) << text;
}

TEST(KeyFile, FillsBothRecordForms)
{
    auto key = parseKeyFile(kSample);
    ASSERT_TRUE(key);
    key->serial = "ABC";
    // Eight spare bytes of 0xCC past each record catch any write beyond its end.
    std::uint8_t full[400 + 8];
    std::memset(full, 0xCC, sizeof full);
    // The first four bytes hold the record size: 400 for the full mask, 396 for the tool mask.
    fillDeviceRecord(*key, token::kMaskFull, full);
    EXPECT_EQ(device_record::read32(full, 0), 400u);
    EXPECT_EQ(device_record::readText(full, device_record::full::kDeviceName, 16), "QT000001");
    EXPECT_EQ(device_record::readText(full, device_record::full::kSerial, 16), "ABC");
    EXPECT_EQ(device_record::read16(full, device_record::full::kLanguageIndex), 1);
    EXPECT_EQ(full[400], 0xCC) << "wrote past the 400-byte record";

    std::uint8_t tool[396 + 8];
    std::memset(tool, 0xCC, sizeof tool);
    fillDeviceRecord(*key, token::kMaskTool, tool);
    EXPECT_EQ(device_record::read32(tool, 0), 396u);
    EXPECT_EQ(device_record::readText(tool, device_record::tool::kDeviceName, 16), "QT000001");
    // In the tool form, the label at 168 and the serial at 248 are padded with spaces to 32 and 16
    // bytes.
    EXPECT_EQ(
        std::string(reinterpret_cast<char*>(tool + 168), 32), "My Key" + std::string(26, ' '));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tool + 248), 16), "ABC" + std::string(13, ' '));
    // The two 32-bit values at 292 and 300 sum to 1024, matching memory1 1000 plus memory2 24.
    // Byte 390 holds count 3.
    EXPECT_EQ(device_record::read32(tool, 292) + device_record::read32(tool, 300), 1024u);
    EXPECT_EQ(tool[390], 3);
    EXPECT_EQ(tool[396], 0xCC) << "wrote past the 396-byte record";

    // A mask that names neither form gives a record size of 0.
    EXPECT_EQ(recordSizeForMask(0x1234), 0u);
}
