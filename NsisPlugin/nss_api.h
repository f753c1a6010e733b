// The part of Mozilla NSS's public C interface that the plug-in calls, declared from its
// published headers: the types it passes or reads, and the functions as pointer types for
// binding to the libraries of an installed Firefox at run time.
#pragma once

namespace plw::nss {

using PRBool = int;
using SECStatus = int;
inline constexpr SECStatus SECSuccess = 0;
inline constexpr SECStatus SECFailure = -1;
using CK_OBJECT_HANDLE = unsigned long;

// The beginning of SECMODModule, as far as the plug-in reads it.
struct SECMODModule {
    void* arena;
    PRBool internal;
    PRBool loaded;
    PRBool isFIPS;
    char* dllName;
    char* commonName;
};

struct SECMODModuleList {
    SECMODModuleList* next;
    SECMODModule* module;
};

// Trust flags of a certificate in the three uses.
struct CERTCertTrust {
    unsigned int sslFlags;
    unsigned int emailFlags;
    unsigned int objectSigningFlags;
};
inline constexpr unsigned int kValidPeer = 0x01; // CERTDB_TERMINAL_RECORD
inline constexpr unsigned int kTrusted = 0x02; // CERTDB_TRUSTED
inline constexpr unsigned int kTrustedCa = 0x10; // CERTDB_TRUSTED_CA
inline constexpr unsigned int kTrustedClientCa = 0x80; // CERTDB_TRUSTED_CLIENT_CA

// Opaque to the plug-in.
struct CERTCertificate;
struct CERTCertDBHandle;
struct PK11SlotInfo;

using PR_Init_t = void (*)(int type, int priority, unsigned int maxPTDs);
using PR_Cleanup_t = int (*)();
using NSS_Initialize_t = SECStatus (*)(
    const char* configdir, const char* certPrefix, const char* keyPrefix, const char* secmodName, unsigned int flags);
using SECMOD_GetDefaultModuleList_t = SECMODModuleList* (*)();
using SECMOD_FindModule_t = SECMODModule* (*)(const char* name);
using SECMOD_AddNewModule_t = SECStatus (*)(
    const char* moduleName, const char* dllPath, unsigned long defaultMechanismFlags, unsigned long cipherEnableFlags);
using PK11_GetInternalKeySlot_t = PK11SlotInfo* (*)();
using PK11_FreeSlot_t = void (*)(PK11SlotInfo* slot);
using PK11_ImportCert_t = SECStatus (*)(
    PK11SlotInfo* slot, CERTCertificate* cert, CK_OBJECT_HANDLE key, const char* nickname, PRBool includeTrust);
using CERT_DecodeCertFromPackage_t = CERTCertificate* (*)(char* certbuf, int certlen);
using CERT_DestroyCertificate_t = void (*)(CERTCertificate* cert);
using CERT_GetDefaultCertDB_t = CERTCertDBHandle* (*)();
using CERT_GetCertTrust_t = SECStatus (*)(const CERTCertificate* cert, CERTCertTrust* trust);
using CERT_ChangeCertTrust_t = SECStatus (*)(CERTCertDBHandle* handle, CERTCertificate* cert, CERTCertTrust* trust);

} // namespace plw::nss
