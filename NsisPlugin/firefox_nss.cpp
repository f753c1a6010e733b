// Firefox's security-module and certificate databases, changed through the NSS libraries
// of the installed Firefox: registering the product's PKCS#11 module and trusting the
// bank's certificate authorities in the first profile.

#include "firefox_install.h"
#include "nss_api.h"
#include "plugin_frame.h"
#include "plugin_handles.h"
#include "root_set.h"

#include <string>

namespace plw {

namespace {

constexpr std::size_t kTextCapacity = 1024;
constexpr std::size_t kNameBytes = 260;

// NSS bound to the current Firefox and initialised on the first profile. The libraries
// stay loaded and NSS initialised until the installer ends: NSS keeps the databases open.
struct NssBinding {
    nss::SECMOD_GetDefaultModuleList_t getDefaultModuleList = nullptr;
    nss::SECMOD_FindModule_t findModule = nullptr;
    nss::SECMOD_AddNewModule_t addNewModule = nullptr;
    nss::PK11_GetInternalKeySlot_t getInternalKeySlot = nullptr;
    nss::PK11_FreeSlot_t freeSlot = nullptr;
    nss::PK11_ImportCert_t importCert = nullptr;
    nss::CERT_DecodeCertFromPackage_t decodeCert = nullptr;
    nss::CERT_DestroyCertificate_t destroyCert = nullptr;
    nss::CERT_GetDefaultCertDB_t defaultCertDb = nullptr;
    nss::CERT_GetCertTrust_t getTrust = nullptr;
    nss::CERT_ChangeCertTrust_t changeTrust = nullptr;
};

template <typename Fn> Fn resolve(HMODULE preferred, HMODULE fallback, const char* name)
{
    const Fn fn = procAddress<Fn>(preferred, name);
    return fn ? fn : procAddress<Fn>(fallback, name);
}

bool openNss(NssBinding& nss)
{
    const std::wstring directory = firefoxInstallDirectory();
    if (directory.empty())
        return false;
    SetCurrentDirectoryW(directory.c_str());
    // Deliberately never freed (see above).
    const HMODULE nss3 = LoadLibraryW((directory + L"\\nss3.dll").c_str());
    if (!nss3)
        return false;
    const HMODULE nspr4 = LoadLibraryW((directory + L"\\nspr4.dll").c_str());
    const HMODULE smime3 = LoadLibraryW((directory + L"\\smime3.dll").c_str());

    const auto prInit = resolve<nss::PR_Init_t>(nspr4, nss3, "PR_Init");
    const auto initialize = procAddress<nss::NSS_Initialize_t>(nss3, "NSS_Initialize");
    nss.getDefaultModuleList = procAddress<nss::SECMOD_GetDefaultModuleList_t>(nss3, "SECMOD_GetDefaultModuleList");
    nss.findModule = procAddress<nss::SECMOD_FindModule_t>(nss3, "SECMOD_FindModule");
    nss.addNewModule = procAddress<nss::SECMOD_AddNewModule_t>(nss3, "SECMOD_AddNewModule");
    nss.getInternalKeySlot = procAddress<nss::PK11_GetInternalKeySlot_t>(nss3, "PK11_GetInternalKeySlot");
    nss.freeSlot = procAddress<nss::PK11_FreeSlot_t>(nss3, "PK11_FreeSlot");
    nss.importCert = procAddress<nss::PK11_ImportCert_t>(nss3, "PK11_ImportCert");
    nss.decodeCert = resolve<nss::CERT_DecodeCertFromPackage_t>(smime3, nss3, "CERT_DecodeCertFromPackage");
    nss.destroyCert = resolve<nss::CERT_DestroyCertificate_t>(smime3, nss3, "CERT_DestroyCertificate");
    nss.defaultCertDb = procAddress<nss::CERT_GetDefaultCertDB_t>(nss3, "CERT_GetDefaultCertDB");
    nss.getTrust = procAddress<nss::CERT_GetCertTrust_t>(nss3, "CERT_GetCertTrust");
    nss.changeTrust = procAddress<nss::CERT_ChangeCertTrust_t>(nss3, "CERT_ChangeCertTrust");
    if (!initialize)
        return false;
    if (prInit)
        prInit(1, 1, 1);
    const std::wstring profile = firstProfileDirectory();
    if (profile.empty())
        return false;
    const std::string configDirectory = toAnsi(profile, 4 * MAX_PATH);
    return initialize(configDirectory.c_str(), "", "", "secmod.db", 0) == nss::SECSuccess;
}

std::string lowerAnsi(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return toAnsi(text, kNameBytes);
}

std::string lowerAscii(std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

int addModule(const std::string& fileName, const std::string& displayName)
{
    NssBinding nss;
    if (!openNss(nss) || !nss.getDefaultModuleList)
        return 0;
    nss::SECMODModuleList* const list = nss.getDefaultModuleList();
    for (auto* entry = list; entry; entry = entry->next) {
        if (entry->module && entry->module->dllName
            && lowerAscii(entry->module->dllName).find(fileName) != std::string::npos)
            return 1; // already registered
    }
    char windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 0;
    const std::string library
        = std::string(windows) + (runningUnderWow64() ? "\\syswow64\\" : "\\system32\\") + fileName;
    if (!list || !nss.findModule || !nss.addNewModule || nss.findModule(displayName.c_str()))
        return 0;
    return nss.addNewModule(displayName.c_str(), library.c_str(), 0, 0) == nss::SECSuccess ? 1 : 0;
}

void addRootCertificates()
{
    NssBinding nss;
    if (!openNss(nss) || !nss.getInternalKeySlot || !nss.decodeCert || !nss.importCert)
        return;
    for (const auto& certificate : rootSet()) {
        nss::PK11SlotInfo* const slot = nss.getInternalKeySlot();
        if (!slot)
            continue;
        std::string der = certificate.der; // the decoder takes a writable buffer
        nss::CERTCertificate* const decoded = nss.decodeCert(der.data(), static_cast<int>(der.size()));
        if (decoded && nss.importCert(slot, decoded, 0, nullptr, 0) == nss::SECSuccess && nss.defaultCertDb) {
            if (nss::CERTCertDBHandle* const db = nss.defaultCertDb(); db && nss.changeTrust) {
                nss::CERTCertTrust trust {};
                if (certificate.role == RootRole::TrustedCa) {
                    const unsigned int ca = nss::kTrustedCa | nss::kTrustedClientCa;
                    trust = { ca, ca, ca };
                } else {
                    if (!nss.getTrust || nss.getTrust(decoded, &trust) != nss::SECSuccess)
                        trust = {};
                    trust.sslFlags = nss::kValidPeer | nss::kTrusted;
                }
                nss.changeTrust(db, decoded, &trust);
            }
        }
        if (decoded && nss.destroyCert)
            nss.destroyCert(decoded);
        if (nss.freeSlot)
            nss.freeSlot(slot);
    }
}

} // namespace

} // namespace plw

PLW_EXPORT(FFox_AddP11Name)
{
    std::wstring fileName;
    std::wstring displayName;
    plw::popParameter(fileName, plw::kTextCapacity);
    plw::popParameter(displayName, plw::kTextCapacity);
    const int added = plw::addModule(plw::lowerAnsi(fileName), plw::lowerAnsi(displayName));
    plw::trace(added ? L"FFox_AddP11Name: registered" : L"FFox_AddP11Name: not registered");
}

PLW_EXPORT(FFox_AddRootCert) { plw::addRootCertificates(); }
