#include "cert_store.h"

#include "crypt_handles.h"

#include <cryptuiapi.h>

#include <cstdio>
#include <vector>

namespace z7 {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr DWORD kStoreFlags = CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_NO_CRYPT_RELEASE_FLAG;
constexpr std::size_t kLinkBufferSize = 2048;
constexpr std::size_t kMaxSubjectName = 128;
constexpr std::size_t kMaxIssuerName = 256;
constexpr DWORD kNothingProduced = 0x80090020; // NTE_FAIL
constexpr DWORD kViewerFlags = CRYPTUI_DISABLE_ADDTOSTORE;

DWORD lastError()
{
    const DWORD error = GetLastError();
    return error ? error : static_cast<DWORD>(E_FAIL);
}

// Single-byte text of the system code page as wide text, whole: a key link names its
// container by the full path (a device-form path can be 284 characters long).
std::wstring fromAnsi(const char* text)
{
    if (!text || !*text)
        return {};
    const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (chars <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), chars);
    wide.resize(static_cast<std::size_t>(chars) - 1);
    return wide;
}

unique_certcontext decode(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || length == 0 || length > MAXDWORD) {
        SetLastError(static_cast<DWORD>(CRYPT_E_ASN1_EOD));
        return {};
    }
    return unique_certcontext(
        CertCreateCertificateContext(kEncoding, bytes, static_cast<DWORD>(length)));
}

// The current user's store of that name, in the registry, where the system store puts
// what is added to it: adds and removals go there directly. Wine 8's system store keeps
// its registry stores (two registry handles and their certificates) alive after every
// deletion through it, which an add of a certificate already present makes too.
unique_certstore openStore(std::uint32_t choice)
{
    return unique_certstore(CertOpenStore(
        CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, kStoreFlags, storeNameForChoice(choice)));
}

bool isSelfSigned(PCCERT_CONTEXT cert)
{
    return CertCompareCertificateName(
               kEncoding, &cert->pCertInfo->Issuer, &cert->pCertInfo->Subject)
        != FALSE;
}

// Whether `cert` is linked as `link` says: the same container, provider, provider type,
// flags and key specification.
bool sameLink(PCCERT_CONTEXT cert, const CRYPT_KEY_PROV_INFO& link)
{
    alignas(CRYPT_KEY_PROV_INFO) std::uint8_t buffer[kLinkBufferSize] = {};
    DWORD size = sizeof buffer;
    if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, buffer, &size))
        return false;
    const auto* stored = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer);
    const auto same = [](const wchar_t* a, const wchar_t* b) {
        return std::wstring(a ? a : L"") == std::wstring(b ? b : L"");
    };
    return same(stored->pwszContainerName, link.pwszContainerName)
        && same(stored->pwszProvName, link.pwszProvName) && stored->dwProvType == link.dwProvType
        && stored->dwFlags == link.dwFlags && stored->dwKeySpec == link.dwKeySpec
        && stored->cProvParam == 0;
}

} // namespace

DWORD CertificateBatch::add(const char* providerName, std::uint32_t storeChoice,
    const char* containerPath, std::uint32_t keySpec, const std::uint8_t* certificate,
    std::size_t length)
{
    std::wstring provider, container;
    if (providerName && containerPath) {
        provider = fromAnsi(providerName);
        container = fromAnsi(containerPath);
    }
    unique_certcontext cert = decode(certificate, length);
    if (!cert)
        return lastError();
    if (isSelfSigned(cert.get()))
        return 0;

    CRYPT_KEY_PROV_INFO link {};
    link.pwszContainerName = container.empty() ? nullptr : container.data();
    link.pwszProvName = provider.empty() ? nullptr : provider.data();
    link.dwProvType = PROV_RSA_FULL;
    link.dwKeySpec = keySpec;
    if (!CertSetCertificateContextProperty(cert.get(), CERT_KEY_PROV_INFO_PROP_ID, 0, &link))
        return lastError();

    unique_certstore& store = storeChoice == kStorePersonal ? personal_ : sm2_;
    if (!store)
        store = openStore(storeChoice);
    if (!store)
        return lastError();
    // A copy already present with this link is left as it is: a page registers the same
    // certificates on every visit, and nothing need be written (Wine 8 also keeps about
    // 4 KiB of every certificate deleted or replaced in a store). A copy with another link
    // goes first, so that the stored copy carries the newest link (some stores keep the
    // old properties when replacing); the add then need not look for one.
    DWORD disposition = CERT_STORE_ADD_ALWAYS;
    if (unique_certcontext existing { CertFindCertificateInStore(
            store.get(), kEncoding, 0, CERT_FIND_EXISTING, cert.get(), nullptr) }) {
        if (sameLink(existing.get(), link))
            return 0;
        // The deletion frees the context whether or not it succeeds.
        if (!CertDeleteCertificateFromStore(existing.release()))
            disposition = CERT_STORE_ADD_REPLACE_EXISTING;
    }
    if (!CertAddCertificateContextToStore(store.get(), cert.get(), disposition, nullptr)) {
        const DWORD error = GetLastError();
        if (error != static_cast<DWORD>(CRYPT_E_EXISTS))
            return error ? error : static_cast<DWORD>(E_FAIL);
    }
    return 0;
}

DWORD addCertificate(const char* providerName, std::uint32_t storeChoice, const char* containerPath,
    std::uint32_t keySpec, const std::uint8_t* certificate, std::size_t length)
{
    CertificateBatch one;
    return one.add(providerName, storeChoice, containerPath, keySpec, certificate, length);
}

DWORD removeCertificates(const char* providerName, std::uint32_t storeChoice,
    const char* containerFilter, std::uint32_t keySpecFilter)
{
    const std::wstring provider = fromAnsi(providerName);
    const std::wstring filter = containerFilter ? fromAnsi(containerFilter) : std::wstring();
    unique_certstore store = openStore(storeChoice);
    if (!store)
        return lastError();

    // Collect first, delete afterwards: deleting inside the walk would disturb it.
    std::vector<unique_certcontext> doomed;
    PCCERT_CONTEXT cert = nullptr;
    while ((cert = CertEnumCertificatesInStore(store.get(), cert)) != nullptr) {
        alignas(CRYPT_KEY_PROV_INFO) std::uint8_t buffer[kLinkBufferSize] = {};
        DWORD size = sizeof buffer;
        if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, buffer, &size))
            continue;
        const auto* link = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer);
        if (!link->pwszProvName || provider != link->pwszProvName)
            continue;
        if (containerFilter
            && !containerFilterMatches(
                filter, link->pwszContainerName ? link->pwszContainerName : L""))
            continue;
        if (keySpecFilter != 0 && link->dwKeySpec != keySpecFilter)
            continue;
        doomed.emplace_back(CertDuplicateCertificateContext(cert));
    }
    for (auto& context : doomed)
        CertDeleteCertificateFromStore(
            context.release()); // consumes the duplicate; failures ignored
    return 0;
}

DWORD removePersonalCertificates(const char* providerName)
{
    return removeCertificates(providerName, kStorePersonal, nullptr, 0);
}

DWORD certificateAttribute(const std::uint8_t* certificate, std::size_t length, CertAttribute kind,
    CertAttributeValue& value)
{
    unique_certcontext cert = decode(certificate, length);
    if (!cert)
        return lastError();
    const CERT_INFO* info = cert.get()->pCertInfo;
    switch (kind) {
    case CertAttribute::SubjectName:
    case CertAttribute::IssuerName: {
        const bool issuer = kind == CertAttribute::IssuerName;
        wchar_t buffer[kMaxIssuerName + 1] = {};
        const DWORD capacity = static_cast<DWORD>(issuer ? kMaxIssuerName : kMaxSubjectName);
        const DWORD n = CertGetNameStringW(cert.get(), CERT_NAME_SIMPLE_DISPLAY_TYPE,
            issuer ? CERT_NAME_ISSUER_FLAG : 0, nullptr, buffer, capacity);
        if (n <= 1)
            return kNothingProduced;
        value.text = buffer;
        return 0;
    }
    case CertAttribute::NotAfter:
        value.time = info->NotAfter;
        return 0;
    case CertAttribute::NotBefore:
        value.time = info->NotBefore;
        return 0;
    }
    return kNothingProduced;
}

std::size_t publicKeyLength(const std::uint8_t* certificate, std::size_t length)
{
    unique_certcontext cert = decode(certificate, length);
    return cert ? cert.get()->pCertInfo->SubjectPublicKeyInfo.PublicKey.cbData : 0;
}

std::wstring formatLocalTime(const FILETIME& utc, const TIME_ZONE_INFORMATION* zone)
{
    SYSTEMTIME utcTime {}, local {};
    if (!FileTimeToSystemTime(&utc, &utcTime)
        || !SystemTimeToTzSpecificLocalTime(zone, &utcTime, &local))
        return {};
    wchar_t text[32];
    std::swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d:%02d", local.wYear, local.wMonth, local.wDay,
        local.wHour, local.wMinute, local.wSecond);
    return text;
}

DWORD viewCertificate(
    HWND owner, const char* title, const std::uint8_t* certificate, std::size_t length)
{
    using ViewFn = BOOL(WINAPI*)(PCCRYPTUI_VIEWCERTIFICATE_STRUCTA, BOOL*);
    unique_hmodule cryptui(LoadLibraryW(L"cryptui.dll"));
    if (!cryptui)
        return lastError();
    const auto view = procAddress<ViewFn>(cryptui.get(), "CryptUIDlgViewCertificateA");
    if (!view)
        return lastError();
    unique_certcontext cert = decode(certificate, length);
    if (!cert)
        return lastError();
    CRYPTUI_VIEWCERTIFICATE_STRUCTA request {};
    request.dwSize = sizeof request;
    request.hwndParent = owner;
    request.dwFlags = kViewerFlags;
    request.szTitle = title;
    request.pCertContext = cert.get();
    request.nStartPage = 0;
    BOOL changed = FALSE;
    return view(&request, &changed) ? 0 : lastError();
}

} // namespace z7
