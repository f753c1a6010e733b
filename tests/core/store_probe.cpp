// Counts, in a fresh process, the certificates of a store that are linked to a provider:
// store_probe <store> <provider>. The count is the exit code.
#include <windows.h>
#include <wincrypt.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return -1;
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
        CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, argv[1]);
    if (!store)
        return -2;
    int count = 0;
    PCCERT_CONTEXT cert = nullptr;
    while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        BYTE buffer[2048];
        DWORD size = sizeof buffer;
        if (CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, buffer, &size)) {
            const auto* link = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer);
            if (link->pwszProvName && std::wcscmp(link->pwszProvName, argv[2]) == 0)
                ++count;
        }
    }
    CertCloseStore(store, 0);
    return count;
}
