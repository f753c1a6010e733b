// Benchmark: the web control's RegisterCert on a key holding 16 certificates (8
// containers, 2 key pairs each) against a bare CryptoAPI loop that adds the same 16
// certificates, with the same key links, to the same store ("MY"), side by side in each
// round; the store is emptied of the provider's certificates before each side. The
// companion calls the member makes (the key lookup, the container list and the 16
// certificate reads) are timed in the same rounds, and the member is set against them
// and the bare loop together too; 16 single addCertificate calls (as the tool registers
// a certificate) are timed for comparison.
//
//   z7_bench_register_cert.exe <bench certificate folder> [rounds]
//
// The control must be registered (64-bit regsvr32) and the companions beside it.

#include "cert_store.h"
#include "crypt_handles.h"
#include "csp_binding.h"
#include "container_list.h"
#include "key_session.h"
#include "dispatch_call.h"
#include "perf_support.h"

#include <cstdio>
#include <string>

namespace {

using namespace z7;

constexpr std::size_t kContainers = 8;
constexpr char kDevice[] = "QTB00001";
constexpr wchar_t kProvider[] = L"Korvanet Quill CSP PLWBank v1.0";

struct Link {
    std::wstring container;
    DWORD keySpec;
};

// The same certificates with the same links, added in one pass over one open store.
bool bareAdd(
    const std::vector<std::vector<std::uint8_t>>& certificates, const std::vector<Link>& links)
{
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
        CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_NO_CRYPT_RELEASE_FLAG, L"MY");
    if (!store)
        return false;
    bool ok = true;
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        PCCERT_CONTEXT context
            = CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                certificates[i].data(), static_cast<DWORD>(certificates[i].size()));
        if (!context) {
            ok = false;
            continue;
        }
        CRYPT_KEY_PROV_INFO link {};
        link.pwszContainerName = const_cast<wchar_t*>(links[i].container.c_str());
        link.pwszProvName = const_cast<wchar_t*>(kProvider);
        link.dwProvType = PROV_RSA_FULL;
        link.dwKeySpec = links[i].keySpec;
        ok = CertSetCertificateContextProperty(context, CERT_KEY_PROV_INFO_PROP_ID, 0, &link)
            && CertAddCertificateContextToStore(
                store, context, CERT_STORE_ADD_REPLACE_EXISTING, nullptr)
            && ok;
        CertFreeCertificateContext(context);
    }
    CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    CertCloseStore(store, 0);
    return ok;
}

// The companion calls of RegisterCert: the key lookup (token and PIN pad libraries bound
// as the control binds them), the container list and the certificate reads.
std::size_t companionReads()
{
    KeySession session({ kTokenModuleName, kPinpadModuleName });
    if (session.findSingleKey().code != 0)
        return 0;
    const std::string reader = slotReaderPath(session.slot());
    std::vector<std::uint8_t> list(kWebContainerListSize);
    std::size_t length = 0;
    std::size_t read = 0;
    if (processCsp().listContainers(reader, list.data(), list.size(), length) != 0)
        return 0;
    std::vector<std::uint8_t> certificate(kCertificateBufferSize);
    for (const std::string& name : containerNames(list.data(), length))
        for (std::uint32_t spec : { kKeySpecExchange, kKeySpecSignature }) {
            DWORD size = static_cast<DWORD>(certificate.size());
            read
                += processCsp().readCertificate(reader + name, spec, certificate.data(), size) == 0;
        }
    return read;
}

// The suite's own registration of the same certificates, one addCertificate each.
void suiteAdd(
    const std::vector<std::vector<std::uint8_t>>& certificates, const std::vector<Link>& links)
{
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        const std::string container(links[i].container.begin(), links[i].container.end());
        addCertificate(kProviderName, kStorePersonal, container.c_str(), links[i].keySpec,
            certificates[i].data(), certificates[i].size());
    }
}

void emptyStore() { removeCertificates(kProviderName, kStorePersonal, nullptr, 0); }

// Certificates in "MY" linked to the provider.
std::size_t linkedInStore()
{
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
        CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"MY");
    if (!store)
        return 0;
    std::size_t count = 0;
    for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(store, c)) != nullptr;) {
        BYTE buffer[2048];
        DWORD size = sizeof buffer;
        if (CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, buffer, &size)) {
            const auto* link = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(buffer);
            count += link->pwszProvName && std::wstring(link->pwszProvName) == kProvider;
        }
    }
    CertCloseStore(store, 0);
    return count;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: z7_bench_register_cert <bench certificate folder> [rounds]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 21;
    const auto certificates = perf::readBenchCertificates(argv[1], 2 * kContainers);
    if (certificates.empty()) {
        std::fprintf(stderr, "z7_bench_register_cert: bench certificates missing\n");
        return 1;
    }
    perf::KeyFolder keys;
    const vkey::VirtualKey key
        = perf::benchKey("PLWBENCH00000001", kDevice, kContainers, certificates);
    keys.plug(1, key);
    std::vector<Link> links;
    for (const auto& container : key.containers)
        for (DWORD spec : { 1u, 2u })
            links.push_back({ L"\\\\.\\Korvanet QTB00001\\"
                    + std::wstring(container.name.begin(), container.name.end()),
                spec });

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    int status = 0;
    {
        com_ptr<IDispatch> control = perf::createByProgId(L"plw_qmxusbkey.QMXUSBKey");
        if (!control) {
            std::fprintf(stderr, "z7_bench_register_cert: the control is not registered\n");
            CoUninitialize();
            return 1;
        }
        const DISPID registerCert = perf::dispatchId(control.get(), L"RegisterCert");
        // Warm-up, and both sides must leave the 16 certificates in the store.
        emptyStore();
        const HRESULT first = perf::invoke(control.get(), registerCert, DISPATCH_METHOD);
        const std::size_t byControl = linkedInStore();
        emptyStore();
        const bool bareOk = bareAdd(certificates, links);
        const std::size_t byBare = linkedInStore();
        if (first != S_OK || byControl != certificates.size() || !bareOk
            || byBare != certificates.size()) {
            std::fprintf(stderr,
                "z7_bench_register_cert: not all certificates registered (%lx, %u, %u)\n",
                static_cast<unsigned long>(first), static_cast<unsigned>(byControl),
                static_cast<unsigned>(byBare));
            status = 1;
        }

        if (status == 0 && companionReads() != certificates.size()) {
            std::fprintf(stderr,
                "z7_bench_register_cert: the companion reads did not find every certificate\n");
            status = 1;
        }
        std::vector<double> controlTimes, bareTimes, ratios, readTimes, suiteTimes, platformRatios;
        for (int round = 0; round < rounds && status == 0; ++round) {
            // The member, the bare add loop and the companion reads, in turn first.
            double controlMs = 0, bareMs = 0, readMs = 0;
            for (int turn = 0; turn < 3; ++turn) {
                const int side = (turn + round) % 3;
                emptyStore();
                const double start = perf::nowMilliseconds();
                if (side == 0) {
                    perf::invoke(control.get(), registerCert, DISPATCH_METHOD);
                    controlMs = perf::nowMilliseconds() - start;
                } else if (side == 1) {
                    bareAdd(certificates, links);
                    bareMs = perf::nowMilliseconds() - start;
                } else {
                    companionReads();
                    readMs = perf::nowMilliseconds() - start;
                }
            }
            controlTimes.push_back(controlMs);
            bareTimes.push_back(bareMs);
            readTimes.push_back(readMs);
            ratios.push_back(controlMs / bareMs);
            platformRatios.push_back(controlMs / (readMs + bareMs));
            emptyStore();
            const double start = perf::nowMilliseconds();
            suiteAdd(certificates, links);
            suiteTimes.push_back(perf::nowMilliseconds() - start);
        }
        emptyStore();
        if (status == 0) {
            const auto c = perf::spread(controlTimes), b = perf::spread(bareTimes),
                       r = perf::spread(ratios);
            std::printf("RegisterCert of 16 certificates into \"MY\", %d rounds\n", rounds);
            std::printf("  RegisterCert    median %8.1f ms  (min %8.1f, max %8.1f)\n", c.median,
                c.min, c.max);
            std::printf("  bare add loop   median %8.1f ms  (min %8.1f, max %8.1f)\n", b.median,
                b.min, b.max);
            const auto k = perf::spread(readTimes), a = perf::spread(suiteTimes);
            std::printf("  companion calls (lookup, list, 16 reads)           median %8.1f ms (min "
                        "%8.1f, max %8.1f)\n",
                k.median, k.min, k.max);
            std::printf("  16 single addCertificate calls (as the tool adds)   median %8.1f ms "
                        "(min %8.1f, max %8.1f)\n",
                a.median, a.min, a.max);
            const auto p = perf::spread(platformRatios);
            std::printf("RATIO register-cert %.3f %.3f %.3f\n", r.median, r.min, r.max);
            // Against what the member cannot avoid: the companion calls and the bare adds.
            std::printf("RATIO register-cert-with-reads %.3f %.3f %.3f\n", p.median, p.min, p.max);
        }
    }
    CoUninitialize();
    return status;
}
