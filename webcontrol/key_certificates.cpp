/*
 * Walks the key's containers through the CSP binding and adds each readable certificate to the
 * current user's stores. The container list is read from the slot's reader path, and each
 * container is opened under that path but stored under the device-form path. Each certificate is
 * decoded only to prove it valid and to choose its store; the raw bytes are what the batch
 * receives.
 */
#include "key_certificates.h"

#include "cert_logic.h"
#include "cert_store.h"
#include "container_list.h"
#include "crypt_handles.h"

#include <vector>

namespace z7::web {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// The store a decoded certificate goes to, from its public key's byte length.
std::uint32_t storeChoiceOf(PCCERT_CONTEXT cert)
{
    // The raw length of the public key bits, not a key size in bits.
    const std::size_t length = cert->pCertInfo->SubjectPublicKeyInfo.PublicKey.cbData;
    return algorithmForPublicKeyLength(length) == kAlgorithmSm2 ? kStoreSm2 : kStorePersonal;
}

} // namespace

void registerKeyCertificates(CspBinding& csp, std::uint32_t slot, const std::string& deviceName)
{
    // Containers are opened by the slot's reader path and named in the stores by the device-form
    // path.
    const std::string reader = slotReaderPath(slot);
    const std::string storePrefix = deviceReaderPath(deviceName);
    std::vector<std::uint8_t> list(kControlContainerListSize);
    std::size_t listLength = 0;
    // A failed listing registers nothing.
    if (csp.listContainers(reader, list.data(), list.size(), listLength) != 0)
        return;
    std::vector<std::uint8_t> certificate(kCertificateBufferSize);
    // The key's certificates go into each store together, written back once at the end.
    CertificateBatch stores;
    for (const std::string& name : containerNames(list.data(), listLength)) {
        const std::string openName = reader + name;
        const std::string storeName = storePrefix + name;
        for (const std::uint32_t keySpec : { kKeySpecExchange, kKeySpecSignature }) {
            // Reset on every read, since each read overwrites it with the certificate's length.
            DWORD length = static_cast<DWORD>(certificate.size());
            // A length beyond the buffer is skipped rather than decoded.
            if (csp.readCertificate(openName, keySpec, certificate.data(), length) != 0
                || length > certificate.size())
                continue;
            // The decoded context is freed at the end of each pass; only the raw bytes go to the
            // batch.
            const unique_certcontext decoded(
                CertCreateCertificateContext(kEncoding, certificate.data(), length));
            if (!decoded)
                continue;
            stores.add(kProviderName, storeChoiceOf(decoded.get()), storeName.c_str(), keySpec,
                certificate.data(), length);
        }
    }
}

} // namespace z7::web
