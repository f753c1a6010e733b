/*
 * Seeds the three certificates that show what an initialisation removes, reads back which of them
 * are still linked in their stores, and removes them again. The constructor and the destructor
 * both clear the certificates, so a test starts without leftovers from an earlier run that stopped
 * midway, and leaves none behind. `seedCertificates` adds the fixtures and then asserts through
 * `presence` that all three are linked. `lookupThen` builds the call log a test compares with
 * `keys.calls()`.
 */
#include "manage_bench.h"

#include "cert_logic.h"
#include "cert_store.h"
#include "store_links.h"

#include <ostream>

namespace z7::test {
namespace {

constexpr char kReaderPath[] = "\\\\.\\Korvanet QTM00001\\";
constexpr char kPersonalContainer[] = "\\\\.\\Korvanet QTM00001\\PLW-RSA-0001";
constexpr char kSm2Container[] = "\\\\.\\Korvanet QTM00001\\PLW-SM2-0001";
constexpr char kOtherProvider[] = "Z7 Test Other Provider";
constexpr char kOtherContainer[] = "\\\\.\\Other Reader\\OTHER-0001";

// Walks every link of the named store and narrows each wide provider and container, so they can be
// compared with the narrow constants. Returns true at the first match and false for an empty
// store.
bool linked(const wchar_t* store, const char* provider, const char* container)
{
    for (const auto& link : storeLinks(store))
        if (vkey::narrow(link.provider) == provider && vkey::narrow(link.container) == container)
            return true;
    return false;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const SeededPresence& p)
{
    return out << "{provider in MY " << p.providerInPersonal << ", other in MY "
               << p.otherInPersonal << ", provider in PLWBankSM2 " << p.providerInSm2 << "}";
}

// Clears first, so certificates a crashed earlier run left behind cannot make `presence` report
// true before seeding.
ManageBench::ManageBench() { clearCertificates(); }

ManageBench::~ManageBench() { clearCertificates(); }

vkey::VirtualKey ManageBench::customerKey()
{
    return VirtualKeys::makeKey("PLW2026000000042", "QTM00001");
}

void ManageBench::seedCertificates()
{
    const auto rsa = readFixture(L"rsa2048.der");
    const auto other = readFixture(L"rsa1024.der");
    const auto sm2 = readFixture(L"sm2.der");
    // Each ASSERT returns from this void function on failure, so callers must check
    // HasFatalFailure before going on.
    ASSERT_EQ(addCertificate(
                  kProviderName, kStorePersonal, kPersonalContainer, 1, rsa.data(), rsa.size()),
        0u);
    ASSERT_EQ(addCertificate(
                  kOtherProvider, kStorePersonal, kOtherContainer, 1, other.data(), other.size()),
        0u);
    ASSERT_EQ(
        addCertificate(kProviderName, kStoreSm2, kSm2Container, 2, sm2.data(), sm2.size()), 0u);
    // Confirms through the store links themselves, not only the add results, that the baseline is
    // three true values.
    ASSERT_EQ(presence(), (SeededPresence { true, true, true }));
}

SeededPresence ManageBench::presence() const
{
    return { linked(L"MY", kProviderName, kPersonalContainer),
        linked(L"MY", kOtherProvider, kOtherContainer),
        linked(L"PLWBankSM2", kProviderName, kSm2Container) };
}

std::vector<std::string> ManageBench::lookupThen(std::vector<std::string> then)
{
    // Every successful lookup of the single key in slot 1 records these two calls before the
    // method's own calls.
    std::vector<std::string> calls
        = { "QuillT_GetSlotList present=1", "QuillT_GetDeviceInfo slot=1 mask=0" };
    calls.insert(calls.end(), then.begin(), then.end());
    return calls;
}

void ManageBench::clearCertificates()
{
    // The key's provider is cleared under the reader path in both stores, and the other provider
    // is cleared with no path.
    removeCertificates(kProviderName, kStorePersonal, kReaderPath, 0);
    removeCertificates(kProviderName, kStoreSm2, kReaderPath, 0);
    removeCertificates(kOtherProvider, kStorePersonal, nullptr, 0);
}

} // namespace z7::test
