// The provider entry points of "Z7CSP_PLW.dll" (WINAPI on both
// architectures), and the provider table handed to CPAcquireContext.
#pragma once

#include <windows.h>

#include <wincrypt.h>

namespace z7 {

// The provider table of the system's provider interface, which the headers declare
// only for targets before Windows XP.
struct VTableProvStruc {
    DWORD Version;
    FARPROC FuncVerifyImage;
    FARPROC FuncReturnhWnd;
    DWORD dwProvType;
    BYTE* pbContextInfo;
    DWORD cbContextInfo;
    LPSTR pszProvName;
};
using PVTableProvStruc = VTableProvStruc*;

using CPAcquireContext_fn = BOOL(WINAPI*)(
    HCRYPTPROV* phProv, LPCSTR szContainer, DWORD dwFlags, PVTableProvStruc pVTable);
using CPGetProvParam_fn = BOOL(WINAPI*)(
    HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
using CPSetProvParam_fn
    = BOOL(WINAPI*)(HCRYPTPROV hProv, DWORD dwParam, const BYTE* pbData, DWORD dwFlags);
using CPReleaseContext_fn = BOOL(WINAPI*)(HCRYPTPROV hProv, DWORD dwFlags);
using CPGetUserKey_fn = BOOL(WINAPI*)(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey);
using CPExportKey_fn = BOOL(WINAPI*)(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTKEY hPubKey,
    DWORD dwBlobType, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen);
using CPImportKey_fn = BOOL(WINAPI*)(HCRYPTPROV hProv, const BYTE* pbData, DWORD cbDataLen,
    HCRYPTKEY hPubKey, DWORD dwFlags, HCRYPTKEY* phKey);
using CPGetKeyParam_fn = BOOL(WINAPI*)(HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam,
    BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
using CPSetKeyParam_fn = BOOL(WINAPI*)(
    HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam, const BYTE* pbData, DWORD dwFlags);
using CPDestroyKey_fn = BOOL(WINAPI*)(HCRYPTPROV hProv, HCRYPTKEY hKey);

// The provider's own parameters beyond the standard ones.
inline constexpr DWORD kParamDeleteCertificate
    = 176; // CPSetKeyParam, no data: delete the certificate
inline constexpr DWORD kVerifyContext = 0xF0000000;
inline constexpr DWORD kEnumContainers = 2;
inline constexpr DWORD kEnumFirst = 1;
inline constexpr DWORD kPublicKeyBlob = 6;
inline constexpr DWORD kKeyCertificate = 26;
inline constexpr DWORD kProviderModuleFailure = 0x8009001D; // NTE_PROVIDER_DLL_FAIL

} // namespace z7
