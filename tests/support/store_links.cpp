/*
 * Lists, for each certificate in one of the current user's system stores, the provider, container
 * and key spec of its key-provider property. A store that cannot be opened gives an empty list,
 * and so does a store with no linked certificates.
 */
#include "store_links.h"

#include "crypt_handles.h"

namespace z7::test {

std::vector<StoreLink> storeLinks(const wchar_t* store)
{
    std::vector<StoreLink> links;
    unique_certstore s(
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, store));
    PCCERT_CONTEXT cert = nullptr;
    while (s && (cert = CertEnumCertificatesInStore(s.get(), cert)) != nullptr) {
        alignas(CRYPT_KEY_PROV_INFO) BYTE buffer[2048];
        DWORD size = sizeof buffer;
        // A certificate is skipped if it has no key-provider property, or if the property does not
        // fit the 2048-byte buffer. Null name pointers in the property become empty strings.
        if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, buffer, &size))
            continue;
        const auto* info = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer);
        links.push_back({ info->pwszProvName ? info->pwszProvName : L"",
            info->pwszContainerName ? info->pwszContainerName : L"", info->dwKeySpec });
    }
    return links;
}

} // namespace z7::test
