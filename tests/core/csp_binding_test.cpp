// The provider binding against the virtual provider: every context and key handle it
// opens is released on every path.
#include "container_list.h"
#include "csp_binding.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace z7;

namespace {

std::vector<std::uint8_t> blob(std::uint8_t tag)
{
    // A short public key blob whose last byte is tag, so each container's exported key can be told
    // apart in the walk results.
    return { 0x06, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00, tag };
}

std::size_t count(
    const std::vector<std::string>& calls, const std::string& prefix, bool succeeded = true)
{
    // Counts log lines that start with prefix and, by default, only those without an error marker;
    // rfind from position 0 tests just the prefix.
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.rfind(prefix, 0) == 0 && (c.find(" error=") == std::string::npos) == succeeded;
        }));
}

// Every context acquired was released and every key handle destroyed.
void expectBalanced(const std::vector<std::string>& calls)
{
    // Only successful calls are counted, so a failed acquire needs no release while each
    // successful acquire and key fetch must be matched.
    EXPECT_EQ(count(calls, "CPAcquireContext"), count(calls, "CPReleaseContext"));
    EXPECT_EQ(count(calls, "CPGetUserKey"), count(calls, "CPDestroyKey"));
}

class CspBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Slot 5 gets three containers: one with both pairs holding different certificates, one
        // with only a signature pair, and one whose exchange pair has a public key but no
        // certificate; slot 6 holds a key with no containers.
        auto key = test::VirtualKeys::makeKey("SN5", "QT000005");
        // A container is its name, then the exchange pair, then the signature pair, each given as
        // public key and certificate.
        vkey::Container both { "RSA-Both", { blob(1), rsa }, { blob(2), rsaSmall } };
        vkey::Container signOnly { "SM2-Sign", {}, { blob(3), sm2 } };
        vkey::Container noCert { "Bare", { blob(4), {} }, {} };
        key.containers = { both, signOnly, noCert };
        keys.plug(5, key);
        keys.plug(6, test::VirtualKeys::makeKey("SN6", "QT000006"));
    }

    test::VirtualKeys keys;
    std::vector<std::uint8_t> rsa = test::readFixture(L"rsa2048.der");
    std::vector<std::uint8_t> rsaSmall = test::readFixture(L"rsa1024.der");
    std::vector<std::uint8_t> sm2 = test::readFixture(L"sm2.der");
    CspBinding csp;
};

} // namespace

TEST_F(CspBindingTest, MissingModuleFailsEveryOperationWithProviderFailure)
{
    // The module does not exist, so the binding stays unbound and every call returns the same
    // failure without reaching the provider, which the empty keys.calls() confirms.
    CspBinding missing(L"Z7CSP_Missing.dll");
    EXPECT_FALSE(missing.bound());
    std::uint8_t list[64];
    // length starts at 99 so the check below shows a failed listing resets it to 0.
    std::size_t length = 99;
    EXPECT_EQ(missing.listContainers(slotReaderPath(5), list, sizeof list, length), 0x8009001Du);
    EXPECT_EQ(length, 0u);
    DWORD size = sizeof list;
    EXPECT_EQ(missing.readCertificate(slotReaderPath(5) + "RSA-Both", 1, list, size), 0x8009001Du);
    EXPECT_EQ(missing.deleteCertificate(slotReaderPath(5) + "RSA-Both", 1), 0x8009001Du);
    EXPECT_TRUE(keys.calls().empty());
}

TEST_F(CspBindingTest, ListsContainersAndStopsBeforeARecordThatDoesNotFit)
{
    ASSERT_TRUE(csp.bound());
    std::uint8_t list[4096];
    std::size_t length = 0;
    EXPECT_EQ(csp.listContainers(slotReaderPath(6), list, sizeof list, length), 0u);
    // A key with no containers lists successfully with zero bytes.
    EXPECT_EQ(length, 0u) << "a key without containers";

    EXPECT_EQ(csp.listContainers(slotReaderPath(5), list, sizeof list, length), 0u);
    EXPECT_EQ(containerNames(list, length),
        (std::vector<std::string> { "RSA-Both", "SM2-Sign", "Bare" }));
    // A record takes 2 bytes plus the name and its terminator, so RSA-Both and SM2-Sign take 11
    // bytes each and fill 22 exactly; Bare would need 7 more, is left out, and the call still
    // succeeds.
    EXPECT_EQ(csp.listContainers(slotReaderPath(5), list, 22, length), 0u);
    EXPECT_EQ(containerNames(list, length), (std::vector<std::string> { "RSA-Both", "SM2-Sign" }));

    EXPECT_NE(csp.listContainers(slotReaderPath(8), list, sizeof list, length), 0u)
        << "no key in slot 8";
    expectBalanced(keys.calls());
}

TEST_F(CspBindingTest, WalksKeyPairsExchangeFirst)
{
    std::vector<KeyPairOnKey> found;
    // true asks for public key export; each container gives its exchange pair (spec 1) before its
    // signature pair (spec 2), and only pairs that exist appear, so three containers give four
    // pairs.
    walkKeyPairs(csp, 5, kToolContainerListSize, true,
        [&](const KeyPairOnKey& pair) { found.push_back(pair); });
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].container, "RSA-Both");
    EXPECT_EQ(found[0].keySpec, 1u);
    EXPECT_EQ(found[0].certificate, rsa);
    EXPECT_EQ(found[0].publicKey, blob(1));
    EXPECT_EQ(found[1].keySpec, 2u);
    EXPECT_EQ(found[1].certificate, rsaSmall);
    EXPECT_EQ(found[2].container, "SM2-Sign");
    EXPECT_EQ(found[2].keySpec, 2u) << "only the signature pair exists";
    EXPECT_EQ(found[3].container, "Bare");
    // Bare's exchange pair has no certificate, so it is reported with certificateRead false and
    // only its public key.
    EXPECT_FALSE(found[3].certificateRead);

    std::vector<KeyPairOnKey> certificatesOnly;
    walkKeyPairs(csp, 5, kToolContainerListSize, false,
        [&](const KeyPairOnKey& pair) { certificatesOnly.push_back(pair); });
    // Without export a pair is reported only if its certificate was read, so Bare drops out and
    // three remain.
    EXPECT_EQ(certificatesOnly.size(), 3u) << "without export, a pair needs its certificate";
    expectBalanced(keys.calls());
}

TEST_F(CspBindingTest, DeletionResultsAndReleasesOnEveryPath)
{
    const std::string path = slotReaderPath(5) + "RSA-Both";
    // Each case has its own code: a pair with no certificate, a container lacking the asked pair,
    // and a container that does not exist.
    EXPECT_EQ(csp.deleteCertificate(slotReaderPath(5) + "Bare", 1), 0x8010002Cu)
        << "no certificate to delete";
    EXPECT_EQ(
        csp.deleteCertificate(slotReaderPath(5) + "SM2-Sign", 1), static_cast<DWORD>(NTE_NO_KEY));
    EXPECT_EQ(csp.deleteCertificate(slotReaderPath(5) + "Nowhere", 1),
        static_cast<DWORD>(NTE_BAD_KEYSET));

    // queueAnswers feeds the virtual key's PIN prompt; cancelling makes the delete fail and leaves
    // the certificate in place.
    keys.queueAnswers({ "cancel" });
    EXPECT_EQ(csp.deleteCertificate(path, 1), 0x8010006Eu);
    EXPECT_EQ(keys.read(5).containers[0].exchange.certificate, rsa);

    keys.queueAnswers({ "pin 52525252" });
    // With the PIN given, only the exchange certificate is deleted; the signature pair of the same
    // container keeps its certificate.
    EXPECT_EQ(csp.deleteCertificate(path, 1), 0u);
    EXPECT_TRUE(keys.read(5).containers[0].exchange.certificate.empty());
    EXPECT_EQ(keys.read(5).containers[0].signature.certificate, rsaSmall);
    expectBalanced(keys.calls());
}

TEST_F(CspBindingTest, TheCallerSetsTheListSize)
{
    // Twelve containers of 200-character names: a record takes 2 + 201 bytes, so the
    // web control's 2048 bytes hold ten of them and the tool's 4096 bytes all twelve.
    auto key = test::VirtualKeys::makeKey("SN7", "QT000007");
    for (char c = 'a'; c < 'a' + 12; ++c)
        key.containers.push_back({ std::string(200, c), { blob(1), {} }, {} });
    keys.plug(7, key);
    auto containersWalked = [&](std::size_t listSize) {
        std::vector<std::string> walked;
        walkKeyPairs(csp, 7, listSize, true,
            [&](const KeyPairOnKey& pair) { walked.push_back(pair.container); });
        return walked;
    };
    const auto web = containersWalked(kWebContainerListSize);
    ASSERT_EQ(web.size(), 10u);
    // The list keeps containers in order, so the tenth, named with j, is the last one walked.
    EXPECT_EQ(web.back(), std::string(200, 'j'));
    EXPECT_EQ(containersWalked(kToolContainerListSize).size(), 12u);
    expectBalanced(keys.calls());
}

// Against a provider that misreports (tests/core/odd_provider.cpp).
TEST(CspBindingOddProvider, OverlongLengthsFailTheReadAndUnlistableNamesAreSkipped)
{
    CspBinding odd(L"Z7CSP_Odd.dll");
    ASSERT_TRUE(odd.bound());
    using OutstandingFn = LONG(WINAPI*)();
    // The odd provider exports a counter of its open contexts and key handles, read at the end to
    // show each path released them.
    const auto outstanding
        = procAddress<OutstandingFn>(GetModuleHandleW(L"Z7CSP_Odd.dll"), "OddCsp_Outstanding");
    ASSERT_NE(outstanding, nullptr);

    std::uint8_t list[kToolContainerListSize];
    std::size_t length = 0;
    EXPECT_EQ(odd.listContainers(slotReaderPath(1), list, sizeof list, length), 0u);
    EXPECT_EQ(containerNames(list, length), (std::vector<std::string> { "Overlong", "Fine" }))
        << "a 255-character name fits no record: it is left out and listing goes on";

    // A success that claims more bytes than were offered is a failed read, and the
    // length reported back never exceeds the buffer.
    std::vector<std::uint8_t> buffer(kCertificateBufferSize + 200);
    // The buffer is 200 bytes longer than any size offered, so a provider that writes more than it
    // was given still stays inside the vector.
    DWORD size = kPublicKeyBufferSize;
    EXPECT_EQ(odd.exportPublicKey(slotReaderPath(1) + "Overlong", 1, buffer.data(), size),
        static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_LE(size, kPublicKeyBufferSize);
    size = kCertificateBufferSize;
    EXPECT_EQ(odd.readCertificate(slotReaderPath(1) + "Overlong", 2, buffer.data(), size),
        static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_LE(size, kCertificateBufferSize);
    size = kPublicKeyBufferSize;
    EXPECT_EQ(odd.exportPublicKey(slotReaderPath(1) + "Fine", 1, buffer.data(), size), 0u);
    // Fine's export reports 9 bytes, within the offered size, so it succeeds.
    EXPECT_EQ(size, 9u);

    // Seen keeps sizes instead of bytes so the expected results can be written as literals and
    // compared with the defaulted ==.
    struct Seen {
        std::string container;
        std::uint32_t keySpec;
        bool certificateRead;
        std::size_t publicKeyBytes, certificateBytes;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    walkKeyPairs(odd, 1, kToolContainerListSize, true, [&](const KeyPairOnKey& pair) {
        seen.push_back({ pair.container, pair.keySpec, pair.certificateRead, pair.publicKey.size(),
            pair.certificate.size() });
    });
    // Overlong's exchange export fails, so only its signature pair is reported, and its
    // certificate read failed too; Fine gives both pairs with a 9-byte key and a 5-byte
    // certificate.
    const std::vector<Seen> expected {
        { "Overlong", 2, false, 9, 0 }, // the exchange pair's public key was never delivered
        { "Fine", 1, true, 9, 5 },
        { "Fine", 2, true, 9, 5 },
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(outstanding(), 0) << "every context and key handle released";
}
