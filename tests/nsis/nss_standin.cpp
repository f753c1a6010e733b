// Test stand-in for the NSS library of an installed Firefox ("nss3.dll"): the functions
// the plug-in binds, with the published NSS signatures and structure layouts, over a small
// database of text files in the configuration (profile) folder that the tests read back:
//   plw_modules.txt  one module a line: common name, TAB, library path
//   plw_certs.txt    one certificate a line: SHA-1 (hex), TAB, subject, TAB, the SSL,
//                    e-mail and object-signing trust flags (hex, TAB-separated)
//   plw_calls.txt    every call in order, one a line (calls made before NSS_Initialize
//                    are written when it names the folder)
// Certificates are decoded with the system's certificate functions.

#include "nss_api.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace plw::nss;

namespace {

// Empty until NSS_Initialize is given an existing folder; every table and the call log live in
// that folder.
std::string g_folder;
// Calls recorded while no folder is known; they are written ahead of the next call once one is.
std::vector<std::string> g_pendingCalls;
// Deques keep element addresses stable as entries are appended, so the module pointers, list links
// and name pointers handed out stay valid while the list is built; they last only until the next
// SECMOD_GetDefaultModuleList or SECMOD_FindModule, which clear and rebuild them.
std::deque<SECMODModule> g_modules;
std::deque<SECMODModuleList> g_list;
std::deque<std::string> g_names;
// Raised by PK11_GetInternalKeySlot and lowered by PK11_FreeSlot; each free logs the count, so
// balanced use ends with open=0.
int g_openSlots = 0;
// Only the addresses of g_slot and g_certDb are used, as non-null handles; their values are never
// read.
char g_slot;
char g_certDb;

// What every CERTCertificate pointer from this library points to: made by
// CERT_DecodeCertFromPackage and freed by CERT_DestroyCertificate. sha1 holds 40 uppercase hex
// digits and is the key of plw_certs.txt.
struct StandinCert {
    PCCERT_CONTEXT context;
    std::string sha1;
    std::string subject;
};

// Opens the log again for each call in append mode, so lines come in call order and earlier lines
// are kept.
void record(const std::string& call)
{
    if (g_folder.empty()) {
        g_pendingCalls.push_back(call);
        return;
    }
    std::ofstream out(g_folder + "\\plw_calls.txt", std::ios::binary | std::ios::app);
    for (const auto& pending : g_pendingCalls)
        out << pending << "\r\n";
    g_pendingCalls.clear();
    out << call << "\r\n";
}

// A missing file gives no rows. Each line loses a trailing CR and empty lines are skipped; a
// trailing empty field is dropped, so "a\tb\t" gives two fields.
std::vector<std::vector<std::string>> readTable(const char* name)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(g_folder + "\\" + name, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

void writeTable(const char* name, const std::vector<std::vector<std::string>>& rows)
{
    // Truncates and rewrites the whole table, joining fields with TAB and ending each row with
    // CRLF.
    std::ofstream out(g_folder + "\\" + name, std::ios::binary | std::ios::trunc);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            out << (i ? "\t" : "") << row[i];
        out << "\r\n";
    }
}

std::string hex(unsigned int value)
{
    char text[16];
    // At least two uppercase digits: 5 gives "05" and 0x1A3 gives "1A3".
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// Matches on the first column only; the returned pointer is into rows and is valid until rows
// changes size.
std::vector<std::string>* findCert(std::vector<std::vector<std::string>>& rows, const StandinCert* cert)
{
    for (auto& row : rows)
        if (!row.empty() && row[0] == cert->sha1)
            return &row;
    return nullptr;
}

} // namespace

// C linkage and export keep the plain NSS names, so the plug-in can bind them by name.
#define STANDIN extern "C" __declspec(dllexport)

STANDIN void PR_Init(int type, int priority, unsigned int maxPTDs)
{
    record("PR_Init(" + std::to_string(type) + "," + std::to_string(priority) + "," + std::to_string(maxPTDs) + ")");
}

STANDIN int PR_Cleanup()
{
    record("PR_Cleanup");
    return 0;
}

STANDIN SECStatus NSS_Initialize(
    const char* configdir, const char* certPrefix, const char* keyPrefix, const char* secmodName, unsigned int flags)
{
    // Fails for a null or nonexistent folder and leaves g_folder unset, so later calls stay
    // pending.
    if (!configdir || GetFileAttributesA(configdir) == INVALID_FILE_ATTRIBUTES)
        return SECFailure;
    g_folder = configdir;
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    // The record also names the current directory; as the first record with a folder, it flushes
    // the pending calls, such as PR_Init, ahead of itself.
    record(std::string("NSS_Initialize(") + configdir + ",'" + (certPrefix ? certPrefix : "null") + "','"
        + (keyPrefix ? keyPrefix : "null") + "'," + (secmodName ? secmodName : "null") + "," + std::to_string(flags)
        + ") in " + current);
    return SECSuccess;
}

STANDIN SECStatus NSS_Shutdown()
{
    record("NSS_Shutdown");
    return SECSuccess;
}

STANDIN SECMODModuleList* SECMOD_GetDefaultModuleList()
{
    record("SECMOD_GetDefaultModuleList");
    // Rebuilt from the table on every call, so modules added since the last call show up.
    g_modules.clear();
    g_list.clear();
    g_names.clear();
    // The internal module, which has no library.
    g_names.push_back("NSS Internal PKCS #11 Module");
    // Always the first entry, so the returned list is never empty; it has a name but no library
    // path.
    g_modules.push_back({ nullptr, 1, 1, 0, nullptr, g_names.back().data() });
    for (const auto& row : readTable("plw_modules.txt")) {
        // Rows with fewer than two fields are skipped.
        if (row.size() < 2)
            continue;
        g_names.push_back(row[0]);
        char* common = g_names.back().data();
        g_names.push_back(row[1]);
        g_modules.push_back({ nullptr, 0, 1, 0, g_names.back().data(), common });
    }
    for (auto& module : g_modules)
        g_list.push_back({ nullptr, &module });
    // Chains the entries in order; the last one keeps a null next.
    for (std::size_t i = 0; i + 1 < g_list.size(); ++i)
        g_list[i].next = &g_list[i + 1];
    return &g_list.front();
}

STANDIN SECMODModule* SECMOD_FindModule(const char* name)
{
    record(std::string("SECMOD_FindModule(") + (name ? name : "null") + ")");
    // Rebuilds the list, so the log shows SECMOD_GetDefaultModuleList right after this call.
    SECMOD_GetDefaultModuleList();
    // An exact, case-sensitive match on the common name; a null name finds nothing.
    for (auto& module : g_modules)
        if (name && module.commonName && std::string(module.commonName) == name)
            return &module;
    return nullptr;
}

STANDIN SECStatus SECMOD_AddNewModule(
    const char* moduleName, const char* dllPath, unsigned long mechanisms, unsigned long ciphers)
{
    record(std::string("SECMOD_AddNewModule(") + moduleName + "," + dllPath + "," + std::to_string(mechanisms) + ","
        + std::to_string(ciphers) + ")");
    auto rows = readTable("plw_modules.txt");
    // Appended without a duplicate check, so adding a name twice lists it twice.
    rows.push_back({ moduleName, dllPath });
    writeTable("plw_modules.txt", rows);
    return SECSuccess;
}

STANDIN SECStatus SECMOD_DeleteModule(const char*, int*)
{
    record("SECMOD_DeleteModule");
    // Only records the attempt and reports failure; the modules table stays as it is.
    return SECFailure;
}

STANDIN PK11SlotInfo* PK11_GetInternalKeySlot()
{
    record("PK11_GetInternalKeySlot");
    ++g_openSlots;
    // Every call returns the same handle.
    return reinterpret_cast<PK11SlotInfo*>(&g_slot);
}

STANDIN void PK11_FreeSlot(PK11SlotInfo*)
{
    --g_openSlots;
    record("PK11_FreeSlot open=" + std::to_string(g_openSlots));
}

STANDIN CERTCertificate* CERT_DecodeCertFromPackage(char* certbuf, int certlen)
{
    record("CERT_DecodeCertFromPackage(" + std::to_string(certlen) + ")");
    PCCERT_CONTEXT context = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(certbuf), static_cast<DWORD>(certlen));
    if (!context)
        return nullptr;
    auto* cert = new StandinCert { context, {}, {} };
    BYTE hash[20] = {};
    DWORD size = sizeof hash;
    // The SHA-1 of the encoded certificate, 20 bytes, which the loop below turns into hex.
    CertGetCertificateContextProperty(context, CERT_SHA1_HASH_PROP_ID, hash, &size);
    for (DWORD i = 0; i < size; ++i)
        cert->sha1 += hex(hash[i]);
    char subject[256] = {};
    // The simple display name, cut to 255 characters.
    CertGetNameStringA(context, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, subject, sizeof subject);
    cert->subject = subject;
    return reinterpret_cast<CERTCertificate*>(cert);
}

STANDIN void CERT_DestroyCertificate(CERTCertificate* certificate)
{
    auto* cert = reinterpret_cast<StandinCert*>(certificate);
    // Records even a null certificate, which is otherwise ignored.
    record("CERT_DestroyCertificate");
    if (cert) {
        CertFreeCertificateContext(cert->context);
        delete cert;
    }
}

STANDIN SECStatus PK11_ImportCert(
    PK11SlotInfo* slot, CERTCertificate* certificate, CK_OBJECT_HANDLE key, const char* nickname, PRBool includeTrust)
{
    auto* cert = reinterpret_cast<StandinCert*>(certificate);
    record("PK11_ImportCert(" + std::string(slot ? "slot" : "null") + "," + std::to_string(key) + ","
        + (nickname ? nickname : "null") + "," + std::to_string(includeTrust) + ") " + (cert ? cert->subject : ""));
    // Fails for a null slot or certificate before the table is touched.
    if (!slot || !cert)
        return SECFailure;
    auto rows = readTable("plw_certs.txt");
    // A new certificate starts with all three trust flags at "00"; one already present keeps its
    // flags, though the table is still rewritten.
    if (!findCert(rows, cert))
        rows.push_back({ cert->sha1, cert->subject, "00", "00", "00" });
    writeTable("plw_certs.txt", rows);
    return SECSuccess;
}

STANDIN CERTCertDBHandle* CERT_GetDefaultCertDB()
{
    record("CERT_GetDefaultCertDB");
    return reinterpret_cast<CERTCertDBHandle*>(&g_certDb);
}

STANDIN SECStatus CERT_GetCertTrust(const CERTCertificate* certificate, CERTCertTrust* trust)
{
    record("CERT_GetCertTrust");
    auto rows = readTable("plw_certs.txt");
    const auto* row = findCert(rows, reinterpret_cast<const StandinCert*>(certificate));
    // Fails when the certificate was never imported or its row lacks the three flag columns.
    if (!row || row->size() < 5 || !trust)
        return SECFailure;
    // The columns are hex, so "C0" reads back as 0xC0.
    trust->sslFlags = std::stoul((*row)[2], nullptr, 16);
    trust->emailFlags = std::stoul((*row)[3], nullptr, 16);
    trust->objectSigningFlags = std::stoul((*row)[4], nullptr, 16);
    return SECSuccess;
}

STANDIN SECStatus CERT_ChangeCertTrust(CERTCertDBHandle* handle, CERTCertificate* certificate, CERTCertTrust* trust)
{
    auto* cert = reinterpret_cast<StandinCert*>(certificate);
    // The null checks come before recording, so such a call leaves no log line.
    if (!handle || !cert || !trust)
        return SECFailure;
    record("CERT_ChangeCertTrust(" + hex(trust->sslFlags) + "," + hex(trust->emailFlags) + ","
        + hex(trust->objectSigningFlags) + ") " + cert->subject);
    auto rows = readTable("plw_certs.txt");
    auto* row = findCert(rows, cert);
    // Trust can only be changed after PK11_ImportCert has added the row.
    if (!row)
        return SECFailure;
    *row = { cert->sha1, cert->subject, hex(trust->sslFlags), hex(trust->emailFlags), hex(trust->objectSigningFlags) };
    // The row was replaced whole, subject included, with each flag stored through hex().
    writeTable("plw_certs.txt", rows);
    return SECSuccess;
}

STANDIN SECStatus CERT_DecodeTrustString(CERTCertTrust*, const char*)
{
    record("CERT_DecodeTrustString");
    // Records the call and reports failure without touching the trust.
    return SECFailure;
}

STANDIN PRBool CERT_IsCACert(CERTCertificate*, unsigned int*)
{
    record("CERT_IsCACert");
    // Records the call and answers that the certificate is not a CA.
    return 0;
}

STANDIN CERTCertificate* CERT_FindCertByDERCert(CERTCertDBHandle*, void*)
{
    record("CERT_FindCertByDERCert");
    // Records the call and finds nothing.
    return nullptr;
}
