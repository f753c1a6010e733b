// The provider module's platform-free parts: reader paths and handle ownership.
#include "handle_table.h"
#include "reader_path.h"

#include <gtest/gtest.h>

using namespace z7::csp;

namespace {

// One path expectation; for invalid cases the defaulted fields are never compared.
struct PathCase {
    const char* what;
    std::string path;
    bool valid;
    ContainerPath::Reader reader = ContainerPath::Reader::Slot;
    std::uint32_t slot = 0;
    std::string device {};
    std::string container {};
};

} // namespace

// The cases fix the limits: slot up to 4294967295, device name up to 16 bytes, container up to 254
// bytes; a reader part not all digits after "QuillToken " is read as a device name.
TEST(ReaderPath, ParsesBothFormsAndRejectsMalformedOnes)
{
    using R = ContainerPath::Reader;
    // The reader prefix of all cases but the last three; the reader ends at the first backslash
    // after it, and the rest, backslashes included, is the container.
    const std::string k = "\\\\.\\Korvanet ";
    const PathCase cases[] = {
        { "slot form", k + "QuillToken 12\\PLW-RSA-1", true, R::Slot, 12, "", "PLW-RSA-1" },
        { "slot form, reader only", k + "QuillToken 0\\", true, R::Slot, 0, "", "" },
        { "leading zeros", k + "QuillToken 007\\Box", true, R::Slot, 7, "", "Box" },
        { "largest slot", k + "QuillToken 4294967295\\Box", true, R::Slot, 0xFFFFFFFF, "", "Box" },
        { "slot out of range", k + "QuillToken 4294967296\\Box", false },
        { "device form", k + "QT000001\\PLW-RSA-1", true, R::Device, 0, "QT000001", "PLW-RSA-1" },
        { "container holding a backslash", k + "QT000001\\Box\\Inner", true, R::Device, 0,
            "QT000001", "Box\\Inner" },
        { "not digits: a device name", k + "QuillToken 5x\\Box", true, R::Device, 0,
            "QuillToken 5x", "Box" },
        { "no digits: a device name", k + "QuillToken \\Box", true, R::Device, 0, "QuillToken ",
            "Box" },
        { "16-byte device name", k + std::string(16, 'D') + "\\Box", true, R::Device, 0,
            std::string(16, 'D'), "Box" },
        { "17-byte device name", k + std::string(17, 'D') + "\\Box", false },
        { "empty device name", k + "\\Box", false },
        { "reader not ended", k + "QuillToken 3", false },
        { "254-byte container", k + "QuillToken 1\\" + std::string(254, 'c'), true, R::Slot, 1, "",
            std::string(254, 'c') },
        { "255-byte container", k + "QuillToken 1\\" + std::string(255, 'c'), false },
        { "other reader family", "\\\\.\\Other QuillToken 1\\Box", false },
        { "no prefix", "QuillToken 1\\Box", false },
        { "empty", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = parseContainerPath(c.path);
        // ASSERT ends the whole test at the first validity mismatch, so the fields are never read
        // from an empty result.
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->reader, c.reader);
        EXPECT_EQ(parsed->slot, c.slot);
        EXPECT_EQ(parsed->device, c.device);
        EXPECT_EQ(parsed->container, c.container);
    }
}

// Only trailing blanks are ignored; leading blanks and letter case still make names differ.
TEST(ReaderPath, DeviceNamesIgnoreOnlyTrailingBlanks)
{
    EXPECT_TRUE(sameDeviceName("QT000001", "QT000001    "));
    EXPECT_FALSE(sameDeviceName("QT000001", " QT000001"));
    EXPECT_FALSE(sameDeviceName("QT000001", "qt000001"));
}

// Contexts and keys share one handle space: a key is reached only through its owning context, and
// a handle is never handed out twice, even after its context is released.
TEST(HandleTable, ReleasingAContextFreesItsKeysAndHandlesAreNeverReused)
{
    HandleTable table;
    const auto a = table.addContext({});
    const auto b = table.addContext({});
    const auto keyOfA = table.addKey(a, 1);
    const auto keyOfB = table.addKey(b, 2);
    ASSERT_NE(keyOfA, 0u);
    EXPECT_FALSE(table.key(b, keyOfA)) << "a key is reached only through its own context";
    EXPECT_FALSE(table.context(keyOfA)) << "a key handle is no context";

    EXPECT_TRUE(table.releaseContext(a));
    EXPECT_FALSE(table.releaseContext(a));
    // One key left: releasing a freed keyOfA but not keyOfB.
    EXPECT_EQ(table.keyCount(), 1u);
    EXPECT_FALSE(table.key(a, keyOfA));
    // 0 is the failed-add value, the same one keyOfA was checked against.
    EXPECT_EQ(table.addKey(a, 1), 0u) << "no keys for a released context";

    const auto c = table.addContext({});
    EXPECT_TRUE(c != a && c != b && c != keyOfA && c != keyOfB);
    EXPECT_TRUE(table.destroyKey(b, keyOfB));
    EXPECT_EQ(table.keyCount(), 0u);
    // Two contexts, b and c: destroying a key leaves its context in place.
    EXPECT_EQ(table.contextCount(), 2u);
}
