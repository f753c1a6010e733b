// Benchmark: the web control's RegisterCert on a key holding 16 certificates (8
// containers, 2 key pairs each) against a bare CryptoAPI loop that adds the same 16
// certificates, with the same key links, to the same store ("MY"), side by side in each
// round; the store is emptied of the provider's certificates before each side.
//
//   z7_bench_register_cert.exe <bench certificate folder> [rounds]
//
// The control must be registered (64-bit regsvr32) and the companions beside it.

#include "cert_store.h"
#include "crypt_handles.h"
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
bool bareAdd(const std::vector<std::vector<std::uint8_t>>& certificates, const std::vector<Link>& links)
{
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
        CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_NO_CRYPT_RELEASE_FLAG, L"MY");
    if (!store)
        return false;
    bool ok = true;
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        PCCERT_CONTEXT context = CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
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
            && CertAddCertificateContextToStore(store, context, CERT_STORE_ADD_REPLACE_EXISTING, nullptr)
            && ok;
        CertFreeCertificateContext(context);
    }
    CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    CertCloseStore(store, 0);
    return ok;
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
    const vkey::VirtualKey key = perf::benchKey("PLWBENCH00000001", kDevice, kContainers, certificates);
    keys.plug(1, key);
    std::vector<Link> links;
    for (const auto& container : key.containers)
        for (DWORD spec : { 1u, 2u })
            links.push_back({ L"\\\\.\\Korvanet QTB00001\\" + std::wstring(container.name.begin(), container.name.end()), spec });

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
        if (first != S_OK || byControl != certificates.size() || !bareOk || byBare != certificates.size()) {
            std::fprintf(stderr, "z7_bench_register_cert: not all certificates registered (%lx, %u, %u)\n",
                static_cast<unsigned long>(first), static_cast<unsigned>(byControl), static_cast<unsigned>(byBare));
            status = 1;
        }

        std::vector<double> controlTimes, bareTimes, ratios;
        for (int round = 0; round < rounds && status == 0; ++round) {
            double controlMs = 0, bareMs = 0;
            for (int side = 0; side < 2; ++side) {
                emptyStore();
                const double start = perf::nowMilliseconds();
                if ((side == 0) == (round % 2 == 0)) {
                    perf::invoke(control.get(), registerCert, DISPATCH_METHOD);
                    controlMs = perf::nowMilliseconds() - start;
                } else {
                    bareAdd(certificates, links);
                    bareMs = perf::nowMilliseconds() - start;
                }
            }
            controlTimes.push_back(controlMs);
            bareTimes.push_back(bareMs);
            ratios.push_back(controlMs / bareMs);
        }
        emptyStore();
        if (status == 0) {
            const auto c = perf::spread(controlTimes), b = perf::spread(bareTimes), r = perf::spread(ratios);
            std::printf("RegisterCert of 16 certificates into \"MY\", %d rounds\n", rounds);
            std::printf("  RegisterCert    median %8.1f ms  (min %8.1f, max %8.1f)\n", c.median, c.min, c.max);
            std::printf("  bare add loop   median %8.1f ms  (min %8.1f, max %8.1f)\n", b.median, b.min, b.max);
            std::printf("RATIO register-cert %.3f %.3f %.3f\n", r.median, r.min, r.max);
        }
    }
    CoUninitialize();
    return status;
}
