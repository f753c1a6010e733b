// A provider module that misbehaves in ways the virtual U-shield's provider never does:
// its container enumeration returns a 255-character name (256 bytes with the zero, which
// fits the name buffer but no list record) between two ordinary ones, and for container
// "Overlong" it reports success with more bytes than the caller offered (the exchange
// pair's public key, the signature pair's certificate). OddCsp_Outstanding tells how
// many contexts and key handles are still open.
#include "csp_abi.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace z7;

namespace {

// How many bytes past the caller's offered length an overreporting copy claims.
constexpr DWORD kOverreport = 100;

// One per acquired handle: the container named in the acquire path and the next index of the
// container enumeration.
struct Context {
    std::string container;
    std::size_t next = 0;
};

// Handles for contexts and keys come from one counter, so a value never names both kinds; the
// first handle is 1.
std::map<HCRYPTPROV, Context> contexts;
std::map<HCRYPTKEY, DWORD> keys;
std::uintptr_t lastHandle = 0;

const std::vector<std::string>& names()
{
    // The middle name is 255 characters, 256 bytes with the zero.
    static const std::vector<std::string> list { "Overlong", std::string(255, 'L'), "Fine" };
    return list;
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The length protocol of the real thing, except where `overreport` is set.
BOOL copyOut(const std::vector<std::uint8_t>& bytes, BYTE* data, DWORD* length, bool overreport)
{
    // Normally the length is set to the needed size even on failure, so a caller can retry with a
    // larger buffer. With 4 bytes offered for a 9-byte blob, the length becomes 9 and
    // ERROR_MORE_DATA is set.
    const DWORD offered = *length;
    if (overreport) {
        // Fills all offered bytes and claims 100 more than were offered, yet reports success.
        std::memset(data, 0x5A, offered);
        *length = offered + kOverreport;
        return TRUE;
    }
    *length = static_cast<DWORD>(bytes.size());
    if (offered < bytes.size())
        return fail(ERROR_MORE_DATA);
    std::memcpy(data, bytes.data(), bytes.size());
    return TRUE;
}

} // namespace

extern "C" {

BOOL WINAPI CPAcquireContext(HCRYPTPROV* phProv, LPCSTR szContainer, DWORD, PVTableProvStruc)
{
    const std::string path = szContainer ? szContainer : "";
    // Expects "\\.\reader\container". The search starts past the four-character prefix, so
    // "\\.\R\Overlong" gives container "Overlong". A null name or a path without a second
    // backslash fails.
    const auto end = path.find('\\', 4); // past "\\.\"
    if (end == std::string::npos)
        return fail(static_cast<DWORD>(NTE_BAD_KEYSET));
    *phProv = ++lastHandle;
    // "\\.\R\" is accepted with an empty container; CPGetUserKey then fails for it with
    // NTE_NO_KEY.
    contexts[*phProv].container = path.substr(end + 1);
    return TRUE;
}

BOOL WINAPI CPGetProvParam(
    HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags)
{
    const auto context = contexts.find(hProv);
    // Container enumeration is the only parameter this provider answers.
    if (context == contexts.end() || dwParam != kEnumContainers)
        return fail(static_cast<DWORD>(NTE_BAD_UID));
    std::size_t& next = context->second.next;
    // The first-item flag restarts the enumeration from the first name.
    if (dwFlags & kEnumFirst)
        next = 0;
    if (next >= names().size())
        return fail(ERROR_NO_MORE_ITEMS);
    const std::string& name = names()[next];
    std::vector<std::uint8_t> bytes(name.begin(), name.end());
    bytes.push_back(0);
    // If the buffer is too small, next is not advanced, so a retry with a larger buffer gets the
    // same name.
    if (!copyOut(bytes, pbData, pdwDataLen, false))
        return FALSE;
    ++next;
    return TRUE;
}

BOOL WINAPI CPSetProvParam(HCRYPTPROV, DWORD, const BYTE*, DWORD)
{
    return fail(static_cast<DWORD>(NTE_BAD_TYPE));
}

BOOL WINAPI CPReleaseContext(HCRYPTPROV hProv, DWORD)
{
    return contexts.erase(hProv) ? TRUE : fail(static_cast<DWORD>(NTE_BAD_UID));
}

BOOL WINAPI CPGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey)
{
    const auto context = contexts.find(hProv);
    if (context == contexts.end())
        return fail(static_cast<DWORD>(NTE_BAD_UID));
    if (context->second.container.empty())
        return fail(static_cast<DWORD>(NTE_NO_KEY));
    *phUserKey = ++lastHandle;
    // Each call makes a new handle, recorded with the key spec it was asked for.
    keys[*phUserKey] = dwKeySpec;
    return TRUE;
}

BOOL WINAPI CPExportKey(
    HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTKEY, DWORD, DWORD, BYTE* pbData, DWORD* pdwDataLen)
{
    const auto context = contexts.find(hProv);
    const auto key = keys.find(hKey);
    if (context == contexts.end() || key == keys.end())
        return fail(static_cast<DWORD>(NTE_BAD_KEY));
    // Overreports only for container "Overlong" and key spec 1, the exchange pair.
    const bool odd = context->second.container == "Overlong" && key->second == 1;
    // The last byte carries the key spec, so callers can tell the two pairs' blobs apart.
    const std::vector<std::uint8_t> blob { 6, 2, 0, 0, 0, 0xA4, 0, 0,
        static_cast<std::uint8_t>(key->second) };
    return copyOut(blob, pbData, pdwDataLen, odd);
}

BOOL WINAPI CPImportKey(HCRYPTPROV, const BYTE*, DWORD, HCRYPTKEY, DWORD, HCRYPTKEY*)
{
    return fail(static_cast<DWORD>(NTE_BAD_TYPE));
}

BOOL WINAPI CPGetKeyParam(
    HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD, BYTE* pbData, DWORD* pdwDataLen, DWORD)
{
    const auto context = contexts.find(hProv);
    const auto key = keys.find(hKey);
    if (context == contexts.end() || key == keys.end())
        return fail(static_cast<DWORD>(NTE_BAD_KEY));
    // Overreports only for container "Overlong" and key spec 2, the signature pair.
    const bool odd = context->second.container == "Overlong" && key->second == 2;
    // Five bytes, the last one being the key spec.
    const std::vector<std::uint8_t> certificate { 0x30, 0x03, 0x02, 0x01,
        static_cast<std::uint8_t>(key->second) };
    return copyOut(certificate, pbData, pdwDataLen, odd);
}

BOOL WINAPI CPSetKeyParam(HCRYPTPROV, HCRYPTKEY, DWORD, const BYTE*, DWORD)
{
    return fail(static_cast<DWORD>(NTE_BAD_TYPE));
}

BOOL WINAPI CPDestroyKey(HCRYPTPROV, HCRYPTKEY hKey)
{
    return keys.erase(hKey) ? TRUE : fail(static_cast<DWORD>(NTE_BAD_KEY));
}

// Zero once the caller has released every context and destroyed every key it got.
LONG WINAPI OddCsp_Outstanding() { return static_cast<LONG>(contexts.size() + keys.size()); }

} // extern "C"
