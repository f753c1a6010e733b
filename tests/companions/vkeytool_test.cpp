// z7vkey run as a console program over the test's key folder.
#include "child_process.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace z7;

namespace {

// Copies four bytes starting at offset at into a host-order 32-bit value; memcpy avoids an
// unaligned load from the byte vector, and the caller must keep at + 4 within bytes.size().
std::uint32_t read32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The fixture folder without its trailing separator.
std::wstring fixtureFolder()
{
    // An empty name yields the fixture folder ending in a separator, which pop_back strips; the
    // demo command is given this folder as the place holding its certificate files.
    std::wstring folder = test::fixturePath(L"");
    folder.pop_back();
    return folder;
}

bool slotFileExists(const std::wstring& folder, std::uint32_t slot)
{
    // Slot files sit directly in the folder as slot<N>.key, so slot 3 is folder\slot3.key; this
    // lets a test check what plug and pull did from the file system alone.
    const std::wstring path = folder + L"\\slot" + std::to_wstring(slot) + L".key";
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class VkeyTool : public ::testing::Test {
protected:
    // Runs z7vkey.exe to completion with the arguments joined into one command line; the exit
    // code, standard output and error text it returns are what every test checks.
    test::Finished z7vkey(const std::vector<std::wstring>& arguments)
    {
        return test::runProgram(L"z7vkey.exe", test::commandLine(arguments));
    }

    // Each test gets its own key folder through this member; tests plug and read slot files with
    // it directly and pass its folder where the tool needs a path.
    test::VirtualKeys keys;
};

} // namespace

TEST_F(VkeyTool, PlugsListsShowsAndPullsAKey)
{
    // Every plug option is given except those behind the charset mask and the second memory value,
    // so those must keep the key file's defaults; the 16-character serial is the longest accepted,
    // since a 17-byte one is a usage error below.
    auto plugged
        = z7vkey({ L"plug", L"3", L"--serial", L"PLW0000000000003", L"--device", L"QT000003",
            L"--label", L"我的U盾", L"--pin", L"11223344", L"--maxtries", L"9", L"--tries", L"5",
            L"--languages", L"0x0301", L"--memory1", L"65536", L"--count", L"2", L"--mode", L"1" });
    // ASSERT rather than EXPECT, because every check after this reads slot 3 and would fail
    // confusingly if the plug never happened.
    ASSERT_EQ(plugged.exitCode, 0u) << plugged.errors;
    const auto key = keys.read(3);
    EXPECT_EQ(key.serial, "PLW0000000000003");
    EXPECT_EQ(key.label, "我的U盾") << "the label is stored as UTF-8";
    EXPECT_EQ(key.pin, "11223344");
    EXPECT_EQ(key.tries, 5);
    EXPECT_EQ(key.maxTries, 9);
    EXPECT_EQ(key.languageMask, 0x0301);
    EXPECT_EQ(key.charsetMask, 0x0300) << "options not given keep the key file's defaults";
    EXPECT_EQ(key.memory1, 65536u);
    EXPECT_EQ(key.count, 2);
    EXPECT_EQ(key.mode, 1u);

    // A listed key is one tab-separated line: slot, serial, device, label, tries over maximum
    // tries, and a last field that is 0 for this key without containers.
    auto listed = z7vkey({ L"list" });
    EXPECT_EQ(listed.exitCode, 0u);
    EXPECT_EQ(listed.output, "3\tPLW0000000000003\tQT000003\t我的U盾\t5/9\t0\n");

    auto shown = z7vkey({ L"show", L"3" });
    EXPECT_EQ(shown.exitCode, 0u);
    EXPECT_NE(shown.output.find("label     我的U盾\n"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("tries     5/9\n"), std::string::npos) << shown.output;
    // The PIN is searched for in the whole output, not one field, so it may appear nowhere that
    // show writes.
    EXPECT_EQ(shown.output.find("11223344"), std::string::npos) << "the PIN is never printed";

    // Pull deletes the slot file itself, so a later list prints nothing at all rather than an
    // empty line.
    EXPECT_EQ(z7vkey({ L"pull", L"3" }).exitCode, 0u);
    EXPECT_FALSE(slotFileExists(keys.folder(), 3));
    EXPECT_EQ(z7vkey({ L"list" }).output, "");
}

TEST_F(VkeyTool, AddsCertificatesWithTheirPublicKeys)
{
    // The key is written straight into the folder rather than by the tool, so add-cert is tested
    // on a key the tool did not create.
    keys.plug(1, test::VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
    // The number after the container name picks the pair: 1 fills the exchange pair and 2 the
    // signature pair, as the reads below show.
    auto rsa = z7vkey({ L"add-cert", L"1", L"C-RSA", L"1", test::fixturePath(L"rsa2048.der") });
    ASSERT_EQ(rsa.exitCode, 0u) << rsa.errors;
    auto sm2 = z7vkey({ L"add-cert", L"1", L"C-SM2", L"2", test::fixturePath(L"sm2.der") });
    ASSERT_EQ(sm2.exitCode, 0u) << sm2.errors;

    auto key = keys.read(1);
    ASSERT_EQ(key.containers.size(), 2u);
    const vkey::KeyPair& exchange = key.findContainer("C-RSA")->exchange;
    EXPECT_EQ(exchange.certificate, test::readFixture(L"rsa2048.der"));
    // An RSA public key blob is the 8-byte BLOBHEADER, the 12-byte RSAPUBKEY holding magic, bit
    // length and exponent, then the modulus; a 2048-bit modulus is 256 bytes, giving 20 + 256 =
    // 276.
    ASSERT_EQ(exchange.publicKey.size(), 20u + 256u);
    EXPECT_EQ(exchange.publicKey[0], PUBLICKEYBLOB);
    EXPECT_EQ(exchange.publicKey[1], CUR_BLOB_VERSION);
    // The algorithm id sits at offset 4 after type, version and a two-byte reserved field; the
    // magic follows at 8 and the bit length at 12.
    EXPECT_EQ(read32(exchange.publicKey, 4), static_cast<std::uint32_t>(CALG_RSA_KEYX));
    EXPECT_EQ(read32(exchange.publicKey, 8), 0x31415352u) << "RSA1";
    EXPECT_EQ(read32(exchange.publicKey, 12), 2048u);
    // Adding a certificate to pair 1 creates only that pair; the signature pair of the same
    // container stays absent.
    EXPECT_FALSE(key.findContainer("C-RSA")->signature.exists());

    const vkey::KeyPair& signature = key.findContainer("C-SM2")->signature;
    EXPECT_EQ(signature.certificate, test::readFixture(L"sm2.der"));
    // The SM2 blob keeps the same 8-byte header but carries the raw point in place of an RSA
    // structure, so the point's first byte lands at offset 8.
    ASSERT_EQ(signature.publicKey.size(), 8u + 65u) << "header and the 65-byte SM2 point";
    EXPECT_EQ(signature.publicKey[0], PUBLICKEYBLOB);
    EXPECT_EQ(signature.publicKey[8], 0x04) << "an uncompressed point";

    // show decodes each stored certificate and prints its subject and validity in UTC, so these
    // lines come from the DER fixtures' contents.
    auto shown = z7vkey({ L"show", L"1" });
    EXPECT_NE(shown.output.find("subject Zhang San RSA\n"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("valid   2025-01-01 00:00:00 to 2035-12-31 23:59:59 UTC\n"),
        std::string::npos);
    EXPECT_NE(shown.output.find("subject Wang Wu SM2\n"), std::string::npos);

    // Replacing a pair's certificate, a pair without one, and a file that is no certificate.
    EXPECT_EQ(
        z7vkey({ L"add-cert", L"1", L"C-RSA", L"1", test::fixturePath(L"rsa1024.der") }).exitCode,
        0u);
    // add-pair creates the signature pair of C-RSA with a public key and no certificate.
    EXPECT_EQ(z7vkey({ L"add-pair", L"1", L"C-RSA", L"2" }).exitCode, 0u);
    auto notCert
        = z7vkey({ L"add-cert", L"1", L"C-RSA", L"1", test::fixturePath(L"not-a-cert.bin") });
    // Exit code 2 marks a request that was understood but refused, unlike 1 for bad usage; the
    // refused add must leave the key as the earlier commands left it.
    EXPECT_EQ(notCert.exitCode, 2u);
    EXPECT_NE(notCert.errors.find("not a DER certificate"), std::string::npos) << notCert.errors;

    key = keys.read(1);
    ASSERT_EQ(key.containers.size(), 2u);
    const vkey::Container& container = *key.findContainer("C-RSA");
    // The exchange public key follows the replacing certificate: 1024 bits now, where the first
    // add gave 2048.
    EXPECT_EQ(read32(container.exchange.publicKey, 12), 1024u);
    EXPECT_EQ(container.exchange.certificate, test::readFixture(L"rsa1024.der"));
    ASSERT_TRUE(container.signature.exists());
    EXPECT_TRUE(container.signature.certificate.empty());
    // The pair made by add-pair still gets a full 276-byte RSA blob of 2048 bits even though no
    // certificate supplied it.
    EXPECT_EQ(container.signature.publicKey.size(), 20u + 256u);
    EXPECT_EQ(read32(container.signature.publicKey, 12), 2048u);
}

TEST_F(VkeyTool, PlugsTheDemoKeyOnce)
{
    // demo takes a slot and the folder holding the certificate fixtures and plugs a preset key
    // with one RSA and one SM2 container.
    auto demo = z7vkey({ L"demo", L"2", fixtureFolder() });
    ASSERT_EQ(demo.exitCode, 0u) << demo.errors;
    const auto key = keys.read(2);
    // The serial and device name end in the slot number when no other key has that number; the
    // next test covers the case where one does.
    EXPECT_EQ(key.serial, "PLW2026000000002");
    EXPECT_EQ(key.device, "QT2026A2");
    EXPECT_EQ(key.label, "我的U盾");
    EXPECT_EQ(key.pin, "52525252");
    EXPECT_EQ(key.languageMask, 0x0300);
    EXPECT_EQ(key.charsetMask, 0x0300);
    // Only the sum is checked, so the split between the two memory fields may change without
    // breaking the test.
    EXPECT_EQ(key.memory1 + key.memory2, 65536u + 32768u);
    EXPECT_EQ(key.count, 1);
    ASSERT_EQ(key.containers.size(), 2u);
    EXPECT_EQ(
        key.findContainer("PLW-RSA-0001")->exchange.certificate, test::readFixture(L"rsa2048.der"));
    EXPECT_EQ(
        key.findContainer("PLW-SM2-0001")->signature.certificate, test::readFixture(L"sm2.der"));

    // A second demo into a filled slot is refused with 2 unless --force is given; demo into slot 4
    // is refused because the key folder holds no certificate files, and that failure must write no
    // slot file.
    EXPECT_EQ(z7vkey({ L"demo", L"2", fixtureFolder() }).exitCode, 2u);
    EXPECT_EQ(z7vkey({ L"demo", L"2", fixtureFolder(), L"--force" }).exitCode, 0u);
    EXPECT_EQ(z7vkey({ L"demo", L"4", keys.folder() }).exitCode, 2u) << "no fixtures there";
    EXPECT_FALSE(slotFileExists(keys.folder(), 4)) << "a failed demo plugs nothing";
}

TEST_F(VkeyTool, EveryKeyMadeGetsASerialAndDeviceOfItsOwn)
{
    // Demo keys take their slot's number, or the next one no other key has.
    auto taken = test::VirtualKeys::makeKey("PLW2026000000003", "QT000009");
    // Slot 9 holds the serial ending in 3 with a device name outside the demo pattern, so only the
    // serial can clash with a demo key.
    keys.plug(9, taken);
    struct Case {
        const wchar_t* slot;
        const char* serial;
        const char* device;
    };
    // Traced: demos 1 and 2 take their own numbers; demo 3 finds 3 used by slot 9 and moves to 4;
    // demo 4 then finds 4 used by the new slot 3 key and moves to 5, and each device name follows
    // the number the serial took.
    const Case demos[] = {
        { L"1", "PLW2026000000001", "QT2026A1" }, { L"2", "PLW2026000000002", "QT2026A2" },
        { L"3", "PLW2026000000004", "QT2026A4" }, // 3 is slot 9's serial
        { L"4", "PLW2026000000005", "QT2026A5" }, // 4 is slot 3's now
    };
    for (const Case& c : demos) {
        // Tags any failure in the loop with the slot being demoed so the failing case is named.
        SCOPED_TRACE(vkey::narrow(c.slot));
        const auto demo = z7vkey({ L"demo", c.slot, fixtureFolder() });
        ASSERT_EQ(demo.exitCode, 0u) << demo.errors;
        // The slot string is parsed back with stoul so the test reads the same slot the tool
        // wrote.
        const auto key = keys.read(std::stoul(c.slot));
        EXPECT_EQ(key.serial, c.serial);
        EXPECT_EQ(key.device, c.device);
    }
    // Forcing a demo over slot 2 must not count slot 2's own serial as taken, so it keeps number 2
    // instead of moving on.
    EXPECT_EQ(z7vkey({ L"demo", L"2", fixtureFolder(), L"--force" }).exitCode, 0u);
    EXPECT_EQ(keys.read(2).serial, "PLW2026000000002") << "a key it replaces is no other key";

    // A plugged key may not take the serial or device name of a key in another slot.
    const auto sameSerial
        = z7vkey({ L"plug", L"6", L"--serial", L"PLW2026000000001", L"--device", L"QT000006" });
    // Clashes are checked against the keys in other slots before anything is written, so slot 6
    // must still be empty after both refusals.
    EXPECT_EQ(sameSerial.exitCode, 2u);
    EXPECT_NE(sameSerial.errors.find("already the serial of the key in slot 1"), std::string::npos)
        << sameSerial.errors;
    const auto sameDevice
        = z7vkey({ L"plug", L"6", L"--serial", L"PLW0000000000006", L"--device", L"QT2026A2" });
    EXPECT_EQ(sameDevice.exitCode, 2u);
    EXPECT_NE(
        sameDevice.errors.find("already the device name of the key in slot 2"), std::string::npos)
        << sameDevice.errors;
    EXPECT_FALSE(slotFileExists(keys.folder(), 6));
    // With --force, slot 1's own serial and device are no clash, because the key being replaced
    // does not count as another key.
    EXPECT_EQ(z7vkey({ L"plug", L"1", L"--serial", L"PLW2026000000001", L"--device", L"QT2026A1",
                         L"--force" })
                  .exitCode,
        0u)
        << "a key may keep the serial of the key it replaces";
}

TEST_F(VkeyTool, EveryWriteIsANewInsertionOfTheKey)
{
    // The insertion value is what marks the key as written again; each command below rewrites slot
    // 1 and must change it.
    ASSERT_EQ(z7vkey({ L"plug", L"1", L"--serial", L"PLW0000000000001", L"--device", L"QT000001" })
                  .exitCode,
        0u);
    // seen keeps every value, but each check compares only with the latest, so a value may return
    // after two or more writes without failing.
    std::vector<std::uint32_t> seen { keys.read(1).insertion };
    // A freshly plugged key must already carry a nonzero insertion value.
    EXPECT_NE(seen.back(), 0u);
    const std::vector<std::wstring> edits[] = {
        { L"add-cert", L"1", L"C-RSA", L"1", test::fixturePath(L"rsa2048.der") },
        { L"add-pair", L"1", L"C-RSA", L"2" },
        { L"plug", L"1", L"--serial", L"PLW0000000000001", L"--device", L"QT000001", L"--force" },
    };
    for (const auto& edit : edits) {
        ASSERT_EQ(z7vkey(edit).exitCode, 0u) << vkey::narrow(edit[0]);
        const std::uint32_t insertion = keys.read(1).insertion;
        EXPECT_NE(insertion, seen.back()) << vkey::narrow(edit[0]);
        seen.push_back(insertion);
    }
}

TEST_F(VkeyTool, RefusesToReplaceAKeyAndReportsWhatFails)
{
    keys.plug(1, test::VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
    // Plugging into a filled slot without --force is refused with 2, and the stored serial stays
    // as it was.
    auto over = z7vkey({ L"plug", L"1", L"--serial", L"OTHER", L"--device", L"D" });
    EXPECT_EQ(over.exitCode, 2u);
    EXPECT_NE(over.errors.find("already holds a key"), std::string::npos) << over.errors;
    EXPECT_EQ(keys.read(1).serial, "PLW0000000000001");
    EXPECT_EQ(
        z7vkey({ L"plug", L"1", L"--serial", L"OTHER", L"--device", L"D", L"--force" }).exitCode,
        0u);
    EXPECT_EQ(keys.read(1).serial, "OTHER");

    // Each command here needs an existing key, so each must fail with 2 and name the empty slot in
    // its error.
    const std::vector<std::wstring> onEmptySlot[] = {
        { L"pull", L"5" },
        { L"show", L"5" },
        { L"add-cert", L"5", L"C", L"1", test::fixturePath(L"rsa2048.der") },
        { L"add-pair", L"5", L"C", L"1" },
    };
    for (const auto& arguments : onEmptySlot) {
        const auto finished = z7vkey(arguments);
        EXPECT_EQ(finished.exitCode, 2u) << vkey::narrow(arguments[0]);
        EXPECT_NE(finished.errors.find("no key in slot 5"), std::string::npos) << finished.errors;
    }
}

TEST_F(VkeyTool, DirOptionNamesTheFolderAndCreatesIt)
{
    // Both folder levels are new, so plug must create the whole chain before it can write
    // slot7.key.
    const std::wstring other = keys.folder() + L"\\nested\\deeper";
    auto plugged
        = z7vkey({ L"--dir", other, L"plug", L"7", L"--serial", L"S7", L"--device", L"D7" });
    ASSERT_EQ(plugged.exitCode, 0u) << plugged.errors;
    EXPECT_TRUE(slotFileExists(other, 7));
    EXPECT_FALSE(slotFileExists(keys.folder(), 7)) << "--dir wins over Z7VKEY_DIR";
    // A key plugged with only serial and device lists an empty label between two tabs and 6/6
    // tries, the key file's defaults.
    EXPECT_EQ(z7vkey({ L"--dir", other, L"list" }).output, "7\tS7\tD7\t\t6/6\t0\n");
}

TEST_F(VkeyTool, BadUsageExitsOneWithTheUsage)
{
    // base is a complete valid plug command, so each plugWith case adds one extra option and only
    // that option can cause the usage error.
    const std::wstring base[] = { L"plug", L"1", L"--serial", L"S", L"--device", L"D" };
    auto plugWith = [&](std::initializer_list<std::wstring> more) {
        std::vector<std::wstring> all(std::begin(base), std::end(base));
        all.insert(all.end(), more);
        return all;
    };
    // Cases cover a missing or unknown command, a global option without value or unknown, extra or
    // missing arguments, a slot that is not a number or is 4294967296 (one past the largest 32-bit
    // value), oversize serial and label, tries above the maximum, a maximum of 15, a non-numeric
    // size, a repeated option, pair 3 and a 255-character container name.
    const std::vector<std::wstring> cases[] = {
        {},
        { L"frobnicate" },
        { L"--dir" },
        { L"--colour", L"red", L"list" },
        { L"list", L"extra" },
        { L"show" },
        { L"show", L"x1" },
        { L"pull", L"4294967296" },
        { L"plug", L"1", L"--device", L"D" }, // no serial
        { L"plug", L"1", L"--serial", L"PLW00000000000001", L"--device", L"D" }, // 17 bytes
        plugWith({ L"--label", L"我的U盾我的U盾我的U盾我的U盾" }), // 40 bytes of UTF-8
        plugWith({ L"--tries", L"7", L"--maxtries", L"6" }),
        plugWith({ L"--maxtries", L"15" }),
        plugWith({ L"--memory1", L"lots" }),
        plugWith({ L"--pin" }),
        plugWith({ L"--serial", L"S2" }),
        plugWith({ L"--colour", L"red" }),
        { L"add-cert", L"1", L"C", L"3", L"x.der" },
        { L"add-pair", L"1", std::wstring(255, L'c'), L"1" },
        { L"demo", L"1" },
        { L"pull", L"1", L"--force" },
    };
    for (const auto& arguments : cases) {
        const auto finished = z7vkey(arguments);
        // Exit code 1 together with the usage text marks bad arguments, as distinct from 2 for a
        // refused request.
        EXPECT_EQ(finished.exitCode, 1u) << vkey::narrow(test::commandLine(arguments));
        EXPECT_NE(finished.errors.find("usage: z7vkey"), std::string::npos)
            << vkey::narrow(test::commandLine(arguments));
    }
    // None of the plug cases wrote slot 1, so every argument check runs before any file is
    // touched.
    EXPECT_FALSE(slotFileExists(keys.folder(), 1));
}
