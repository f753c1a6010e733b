/*
 * Turns DER certificate bytes into what z7vkey prints and stores. Both public functions first
 * build a CryptoAPI certificate context through certificateOf, so bytes that CryptoAPI cannot
 * parse give nullopt. describeCertificate reads the subject name and the validity times as text.
 * certificatePublicKeyBlob turns the subject public key into the blob layout of public_blob.h:
 * CryptoAPI decodes an RSA key into a PUBLICKEYBLOB, and any other algorithm is wrapped raw.
 */
#include "certificate_info.h"

#include "crypt_handles.h"
#include "public_blob.h"
#include "vkey_store.h"

#include <cstdio>
#include <cstring>

namespace z7::vkeytool {
namespace {

unique_certcontext certificateOf(const std::vector<std::uint8_t>& der)
{
    // Empty input returns an empty handle without calling CryptoAPI. Callers test the handle in
    // both cases, so empty bytes and unparsable bytes are treated alike.
    if (der.empty())
        return {};
    return unique_certcontext(CertCreateCertificateContext(
        X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size())));
}

std::string utcText(const FILETIME& time)
{
    SYSTEMTIME t {};
    // The time is not converted to local time, which matches the "UTC" label the report adds. When
    // the conversion fails, "?" stands in the report instead of a date.
    if (!FileTimeToSystemTime(&time, &t))
        return "?";
    // 32 bytes hold the 19 characters of "YYYY-MM-DD hh:mm:ss" plus the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
        t.wHour, t.wMinute, t.wSecond);
    return text;
}

} // namespace

std::optional<CertificateSummary> describeCertificate(const std::vector<std::uint8_t>& der)
{
    const auto certificate = certificateOf(der);
    if (!certificate)
        return std::nullopt;
    // The buffer is zero-filled, so it is still a terminated string if the call writes nothing.
    // Longer names are cut to fit the 256 characters.
    wchar_t subject[256] = {};
    CertGetNameStringW(
        certificate.get(), CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, subject, ARRAYSIZE(subject));
    const CERT_INFO& info = *certificate.get()->pCertInfo;
    return CertificateSummary { vkey::narrow(subject), utcText(info.NotBefore),
        utcText(info.NotAfter) };
}

std::optional<std::vector<std::uint8_t>> certificatePublicKeyBlob(
    const std::vector<std::uint8_t>& der, std::string& why)
{
    const auto certificate = certificateOf(der);
    if (!certificate) {
        why = "not a DER certificate";
        return std::nullopt;
    }
    const CERT_PUBLIC_KEY_INFO& key = certificate.get()->pCertInfo->SubjectPublicKeyInfo;
    const BYTE* bits = key.PublicKey.pbData;
    const DWORD length = key.PublicKey.cbData;
    // A key with no algorithm identifier, or any algorithm other than rsaEncryption, is stored as
    // its raw bytes (the SM2 case). Nothing here checks that it really is SM2.
    if (!key.Algorithm.pszObjId || std::strcmp(key.Algorithm.pszObjId, szOID_RSA_RSA) != 0)
        return rawPublicKeyBlob(std::vector<std::uint8_t>(bits, bits + length));

    // This is the two-call pattern: the first call with a null buffer only reports the size
    // needed, and the second call fills the buffer.
    DWORD size = 0;
    if (!CryptDecodeObjectEx(
            X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, bits, length, 0, nullptr, nullptr, &size)) {
        why = "the certificate's RSA public key cannot be decoded";
        return std::nullopt;
    }
    std::vector<std::uint8_t> blob(size);
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, bits, length, 0, nullptr,
            blob.data(), &size)) {
        why = "the certificate's RSA public key cannot be decoded";
        return std::nullopt;
    }
    // The second call may report fewer bytes than the first, so the blob is trimmed to the final
    // size.
    blob.resize(size);
    return blob;
}

} // namespace z7::vkeytool
