// Registration of key certificates in the current user's system stores.
#include "cert_store.h"
#include "crypt_handles.h"
#include "process_probe.h"
#include "store_links.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using namespace z7;

namespace {

using Link = test::StoreLink;

// The key links of the certificates in `store` whose provider is `provider`.
std::vector<Link> linksIn(const wchar_t* store, const std::string& provider)
{
    // Takes every link in the named system store and keeps those whose narrowed provider name
    // equals provider exactly, so a name differing only in case is left out.
    std::vector<Link> links;
    for (auto& link : test::storeLinks(store))
        if (vkey::narrow(link.provider) == provider)
            links.push_back(std::move(link));
    return links;
}

// Each test works with a provider name of its own and removes its certificates afterwards.
class CertStoreTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Clears this provider's certificates from both stores even when a test failed partway, so
        // the user's stores keep no test entries; nullptr and 0 select every container and key
        // specification.
        removeCertificates(provider.c_str(), kStorePersonal, nullptr, 0);
        removeCertificates(provider.c_str(), kStoreSm2, nullptr, 0);
    }

    DWORD add(const std::vector<std::uint8_t>& cert, std::uint32_t choice, const char* container,
        std::uint32_t spec)
    {
        // Adds one certificate under this test's provider; choice picks the store and spec is the
        // key specification recorded in its link.
        return addCertificate(provider.c_str(), choice, container, spec, cert.data(), cert.size());
    }

    // The name carries the process id and the test's name so separate runs and tests sharing the
    // user's stores do not see each other's links.
    std::string provider = "Z7 Test Provider " + std::to_string(GetCurrentProcessId()) + "-"
        + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // rsa and rsaSmall are different certificates, so the store holds them as separate entries
    // rather than replacing one with the other.
    std::vector<std::uint8_t> rsa = test::readFixture(L"rsa2048.der");
    std::vector<std::uint8_t> rsaSmall = test::readFixture(L"rsa1024.der");
    std::vector<std::uint8_t> sm2 = test::readFixture(L"sm2.der");
};

} // namespace

TEST_F(CertStoreTest, StoreFollowsThePublicKeyLength)
{
    // The length is that of the certificate's key bits: 65 bytes for the SM2 point, and 270 for
    // the DER RSA key, which is the 256-byte modulus plus 14 bytes of encoding around it and the
    // exponent.
    EXPECT_EQ(publicKeyLength(sm2.data(), sm2.size()), 65u);
    EXPECT_EQ(publicKeyLength(rsa.data(), rsa.size()), 270u);
    // Lengths 64 and 65 choose SM2 while 66 and 270 choose RSA, so the split lies between 65 and
    // 66.
    EXPECT_EQ(algorithmForPublicKeyLength(65), kAlgorithmSm2);
    EXPECT_EQ(algorithmForPublicKeyLength(64), kAlgorithmSm2);
    EXPECT_EQ(algorithmForPublicKeyLength(270), kAlgorithmRsa);
    EXPECT_EQ(algorithmForPublicKeyLength(66), kAlgorithmRsa);

    // The container string is the full reader path plus container name; each store records it with
    // the key specification as the certificate's key link, and the two stores are read back
    // separately.
    ASSERT_EQ(add(sm2, kStoreSm2, "\\\\.\\Korvanet QT01\\SM2-1", 2), 0u);
    ASSERT_EQ(add(rsa, kStorePersonal, "\\\\.\\Korvanet QT01\\RSA-1", 1), 0u);
    const auto sm2Links = linksIn(L"PLWBankSM2", provider);
    ASSERT_EQ(sm2Links.size(), 1u);
    EXPECT_EQ(sm2Links[0].container, L"\\\\.\\Korvanet QT01\\SM2-1");
    EXPECT_EQ(sm2Links[0].keySpec, 2u);
    const auto myLinks = linksIn(L"MY", provider);
    ASSERT_EQ(myLinks.size(), 1u);
    EXPECT_EQ(myLinks[0].keySpec, 1u);
}

TEST_F(CertStoreTest, AddingTwiceKeepsOneCopyWithTheNewestLink)
{
    ASSERT_EQ(add(rsa, kStorePersonal, "\\\\.\\Korvanet QT01\\Old", 1), 0u);
    // Adding the same certificate again keeps one entry and replaces its link, so container and
    // spec are those of the second call.
    ASSERT_EQ(add(rsa, kStorePersonal, "\\\\.\\Korvanet QT02\\New", 2), 0u);
    const auto links = linksIn(L"MY", provider);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].container, L"\\\\.\\Korvanet QT02\\New");
    EXPECT_EQ(links[0].keySpec, 2u);
}

// A key's certificates added together: the same stores, links and refusals as one by
// one, written back when the batch ends.
TEST_F(CertStoreTest, BatchAddsAsSingleAddsDo)
{
    {
        // The enclosing braces end the batch, so every store read below happens only after its
        // adds have been written.
        CertificateBatch batch;
        EXPECT_EQ(batch.add(provider.c_str(), kStorePersonal, "\\\\.\\Korvanet QT01\\A", 1,
                      rsa.data(), rsa.size()),
            0u);
        EXPECT_EQ(batch.add(provider.c_str(), kStorePersonal, "\\\\.\\Korvanet QT01\\B", 2,
                      rsaSmall.data(), rsaSmall.size()),
            0u);
        EXPECT_EQ(batch.add(provider.c_str(), kStoreSm2, "\\\\.\\Korvanet QT01\\A", 2, sm2.data(),
                      sm2.size()),
            0u);
        // The same certificate again with another link: one copy, the newest link.
        EXPECT_EQ(batch.add(provider.c_str(), kStorePersonal, "\\\\.\\Korvanet QT01\\C", 1,
                      rsa.data(), rsa.size()),
            0u);
        // The CA certificate is self-signed, so the batch returns success for it but stores
        // nothing, as a single add does.
        const auto ca = test::readFixture(L"ca.der");
        EXPECT_EQ(batch.add(provider.c_str(), kStorePersonal, "\\\\.\\Korvanet QT01\\D", 1,
                      ca.data(), ca.size()),
            0u);
    }
    // Links come back in store order, so they are sorted by container before comparing by
    // position; C replaced A as the link of the same RSA certificate, leaving B and C.
    auto personal = linksIn(L"MY", provider);
    std::sort(personal.begin(), personal.end(),
        [](const Link& a, const Link& b) { return a.container < b.container; });
    ASSERT_EQ(personal.size(), 2u) << "the self-signed certificate is not added";
    EXPECT_EQ(personal[0].container, L"\\\\.\\Korvanet QT01\\B");
    EXPECT_EQ(personal[0].keySpec, 2u);
    EXPECT_EQ(personal[1].container, L"\\\\.\\Korvanet QT01\\C");
    const auto sm2Links = linksIn(L"PLWBankSM2", provider);
    ASSERT_EQ(sm2Links.size(), 1u);
    EXPECT_EQ(sm2Links[0].keySpec, 2u);
}

TEST_F(CertStoreTest, SelfSignedAndUndecodableCertificatesAreNotAdded)
{
    const auto ca = test::readFixture(L"ca.der");
    // A self-signed certificate is success with nothing stored, while bytes that do not decode and
    // a null buffer of length zero both return a nonzero error.
    EXPECT_EQ(add(ca, kStorePersonal, "\\\\.\\Korvanet QT01\\CA", 1), 0u);
    EXPECT_TRUE(linksIn(L"MY", provider).empty());
    const auto junk = test::readFixture(L"not-a-cert.bin");
    EXPECT_NE(add(junk, kStorePersonal, "\\\\.\\Korvanet QT01\\X", 1), 0u);
    EXPECT_NE(addCertificate(provider.c_str(), kStorePersonal, "c", 1, nullptr, 0), 0u);
}

TEST_F(CertStoreTest, RemovalHonoursProviderContainerAndKeySpecification)
{
    // Removing where nothing matches returns 0, which also makes TearDown's removals harmless when
    // a test added nothing.
    EXPECT_EQ(removeCertificates(provider.c_str(), kStoreSm2, nullptr, 0), 0u)
        << "nothing to remove is success";

    // other links a different certificate to the same container and spec as A, so the removals
    // below must also filter by provider.
    const std::string other = provider + " other";
    ASSERT_EQ(add(rsa, kStorePersonal, "\\\\.\\Korvanet QT01\\A", 1), 0u);
    ASSERT_EQ(add(rsaSmall, kStorePersonal, "\\\\.\\Korvanet QT01\\B", 2), 0u);
    ASSERT_EQ(addCertificate(other.c_str(), kStorePersonal, "\\\\.\\Korvanet QT01\\A", 1,
                  sm2.data(), sm2.size()),
        0u);

    // Spec 2 does not match A's spec 1, and QT09's reader path matches no stored container, so
    // neither removes anything; only the exact container with spec 1 removes A.
    EXPECT_EQ(
        removeCertificates(provider.c_str(), kStorePersonal, "\\\\.\\Korvanet QT01\\A", 2), 0u);
    EXPECT_EQ(linksIn(L"MY", provider).size(), 2u) << "key specification filter";
    EXPECT_EQ(
        removeCertificates(provider.c_str(), kStorePersonal, "\\\\.\\Korvanet QT09\\", 0), 0u);
    EXPECT_EQ(linksIn(L"MY", provider).size(), 2u) << "container prefix filter";
    EXPECT_EQ(
        removeCertificates(provider.c_str(), kStorePersonal, "\\\\.\\Korvanet QT01\\A", 1), 0u);
    ASSERT_EQ(linksIn(L"MY", provider).size(), 1u);
    EXPECT_EQ(linksIn(L"MY", provider)[0].container, L"\\\\.\\Korvanet QT01\\B");

    // The upper-cased name differs only in case, and removing by it must leave the link in place.
    std::string shouted = provider;
    for (char& c : shouted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(removePersonalCertificates(shouted.c_str()), 0u);
    EXPECT_EQ(linksIn(L"MY", provider).size(), 1u) << "provider names compare case-sensitively";

    // removePersonalCertificates clears one provider's links from the personal store; other is
    // removed by hand because TearDown removes only the test's own provider.
    EXPECT_EQ(removePersonalCertificates(provider.c_str()), 0u);
    EXPECT_TRUE(linksIn(L"MY", provider).empty());
    EXPECT_EQ(linksIn(L"MY", other).size(), 1u) << "another provider's certificate stays";
    removePersonalCertificates(other.c_str());
    EXPECT_TRUE(linksIn(L"MY", other).empty());
}

// A host that registers the same certificates again and again (a page calling
// RegisterCert on every visit) keeps no store open and no memory of it; one that
// registers and removes them keeps no store open.
TEST_F(CertStoreTest, RepeatedRegistrationKeepsNothing)
{
    // The first phase reuses the same two links, so each repeated registration finds the
    // certificates already present with the same link.
    const char* const rsaLink = "\\\\.\\Korvanet QT1\\C1";
    const char* const sm2Link = "\\\\.\\Korvanet QT1\\C2";
    const auto registerBoth = [&] {
        ASSERT_EQ(add(rsa, kStorePersonal, rsaLink, 1), 0u);
        ASSERT_EQ(add(sm2, kStoreSm2, sm2Link, 2), 0u);
    };
    // measure samples this process's handle count and private bytes; three warm-up rounds come
    // first so one-time allocations happen before the first sample.
    const auto measure = [] { return perf::measureProcess(GetCurrentProcessId()); };
    for (int i = 0; i < 3; ++i)
        registerBoth();
    auto before = measure();
    for (int i = 0; i < 40; ++i)
        registerBoth();
    auto after = measure();
    ASSERT_TRUE(before.ok && after.ok);
    // Over 40 more rounds the handle count must not rise and private memory must grow by less than
    // 64 KiB, so no store handle or buffer may be kept per call.
    EXPECT_LE(after.handles, before.handles);
    EXPECT_LT(after.privateBytes - before.privateBytes, 64 * 1024);
    // Every round used the same link, so one entry linked to C1 remains in the personal store.
    const auto links = linksIn(L"MY", provider);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].container, L"\\\\.\\Korvanet QT1\\C1");

    before = measure();
    for (int i = 0; i < 10; ++i) {
        // C3 is a new link for the same RSA certificate and registerBoth sets it back to C1, so
        // each round rewrites the link before both stores are emptied.
        ASSERT_EQ(add(rsa, kStorePersonal, "\\\\.\\Korvanet QT1\\C3", 1), 0u); // a new link
        registerBoth();
        ASSERT_EQ(removeCertificates(provider.c_str(), kStorePersonal, nullptr, 0), 0u);
        ASSERT_EQ(removeCertificates(provider.c_str(), kStoreSm2, nullptr, 0), 0u);
    }
    after = measure();
    // Only the handle count is checked in this phase, and both stores must be empty after the last
    // removal.
    EXPECT_LE(after.handles, before.handles);
    EXPECT_TRUE(linksIn(L"MY", provider).empty());
    EXPECT_TRUE(linksIn(L"PLWBankSM2", provider).empty());
}

TEST_F(CertStoreTest, ContainerFilterNamesOneContainerOrAWholeKey)
{
    // key ends in a backslash, which makes it a reader path standing for every container of one
    // key.
    const std::string key = "\\\\.\\Korvanet QT01\\";
    ASSERT_EQ(add(rsa, kStorePersonal, (key + "PLW-0001").c_str(), 1), 0u);
    // PLW-00010 begins with PLW-0001, and QT011 below begins with QT01, so the removals must
    // compare whole container names and whole reader paths.
    ASSERT_EQ(add(rsaSmall, kStorePersonal, (key + "PLW-00010").c_str(), 1), 0u);
    ASSERT_EQ(add(sm2, kStorePersonal, "\\\\.\\Korvanet QT011\\PLW-0001", 1), 0u);

    EXPECT_EQ(
        removeCertificates(provider.c_str(), kStorePersonal, (key + "PLW-0001").c_str(), 1), 0u);
    std::vector<std::wstring> left;
    for (const auto& link : linksIn(L"MY", provider))
        left.push_back(link.container);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
        (std::vector<std::wstring> {
            L"\\\\.\\Korvanet QT011\\PLW-0001", L"\\\\.\\Korvanet QT01\\PLW-00010" }))
        << "a container whose name merely starts with the one named stays";

    // With spec 0 and the reader path, both containers under QT01 go, while QT011's stays even
    // though its reader path starts with the same characters.
    EXPECT_EQ(removeCertificates(provider.c_str(), kStorePersonal, key.c_str(), 0), 0u);
    const auto rest = linksIn(L"MY", provider);
    ASSERT_EQ(rest.size(), 1u) << "a reader path takes every container of that key only";
    EXPECT_EQ(rest[0].container, L"\\\\.\\Korvanet QT011\\PLW-0001");
}

TEST_F(CertStoreTest, LinksKeepLongContainerPathsWhole)
{
    // The longest device-form path: reader "\\.\Korvanet " (13), a 16-byte device
    // name, the backslash and a 254-byte container name.
    const std::string path = "\\\\.\\Korvanet QT0123456789ABCD\\" + std::string(253, 'c') + "Z";
    // The container name is 253 'c' characters and a final 'Z', so a link cut short at any length
    // would lose its last character and no longer compare equal.
    ASSERT_EQ(path.size(), 13u + 16u + 1u + 254u);
    ASSERT_EQ(add(rsa, kStorePersonal, path.c_str(), 2), 0u);
    const auto links = linksIn(L"MY", provider);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].container, vkey::widen(path));

    // Removing by the same full path and spec must match the stored link, which it cannot if the
    // store kept a shortened name.
    EXPECT_EQ(removeCertificates(provider.c_str(), kStorePersonal, path.c_str(), 2), 0u);
    EXPECT_TRUE(linksIn(L"MY", provider).empty()) << "the whole path names the container";
}

TEST_F(CertStoreTest, StoreContentsReachAnotherProcess)
{
    // probe starts store_probe.exe with the store name and the quoted provider, waits up to 30
    // seconds and returns its exit code; -100 marks a failed launch.
    auto probe = [&](const wchar_t* store) {
        std::wstring command
            = L"store_probe.exe " + std::wstring(store) + L" \"" + vkey::widen(provider) + L"\"";
        STARTUPINFOW si {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi {};
        if (!CreateProcessW(
                nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return -100;
        // Both handles from CreateProcessW are wrapped so they are closed when the lambda returns.
        unique_handle process(pi.hProcess), thread(pi.hThread);
        WaitForSingleObject(process.get(), 30000);
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        return static_cast<int>(code);
    };
    ASSERT_EQ(add(sm2, kStoreSm2, "\\\\.\\Korvanet QT01\\SM2", 2), 0u);
    ASSERT_EQ(add(rsa, kStorePersonal, "\\\\.\\Korvanet QT01\\RSA", 1), 0u);
    ASSERT_EQ(add(rsa, kStorePersonal, "\\\\.\\Korvanet QT01\\RSA", 1), 0u); // already there
    // The probe runs in another process, so it sees the certificates only if they were written to
    // the user's store; it reports 1 while this provider's certificate is there and 0 after
    // removal.
    EXPECT_EQ(probe(L"PLWBankSM2"), 1);
    EXPECT_EQ(probe(L"MY"), 1);
    EXPECT_EQ(removeCertificates(provider.c_str(), kStorePersonal, nullptr, 0), 0u);
    EXPECT_EQ(probe(L"MY"), 0);
}

TEST(CertAttributes, NamesAndValidityInLocalTime)
{
    const auto rsa = test::readFixture(L"rsa2048.der");
    // One value object is reused; each call fills the text or time field that its attribute needs.
    CertAttributeValue value;
    ASSERT_EQ(certificateAttribute(rsa.data(), rsa.size(), CertAttribute::SubjectName, value), 0u);
    EXPECT_EQ(value.text, L"Zhang San RSA");
    ASSERT_EQ(certificateAttribute(rsa.data(), rsa.size(), CertAttribute::IssuerName, value), 0u);
    EXPECT_EQ(value.text, L"Example Bank Test CA");

    TIME_ZONE_INFORMATION eightAhead {};
    // A Bias of -480 minutes puts local time eight hours ahead of UTC, so each validity bound
    // moves forward eight hours and the end time crosses into the next day and year.
    eightAhead.Bias = -480;
    ASSERT_EQ(certificateAttribute(rsa.data(), rsa.size(), CertAttribute::NotBefore, value), 0u);
    EXPECT_EQ(formatLocalTime(value.time, &eightAhead), L"2025-01-01 08:00:00");
    ASSERT_EQ(certificateAttribute(rsa.data(), rsa.size(), CertAttribute::NotAfter, value), 0u);
    EXPECT_EQ(formatLocalTime(value.time, &eightAhead), L"2036-01-01 07:59:59");

    const auto junk = test::readFixture(L"not-a-cert.bin");
    EXPECT_NE(
        certificateAttribute(junk.data(), junk.size(), CertAttribute::SubjectName, value), 0u);
    // viewCertificate also returns nonzero for the undecodable bytes, so nothing is shown.
    EXPECT_NE(viewCertificate(nullptr, nullptr, junk.data(), junk.size()), 0u) << "nothing to show";
}
