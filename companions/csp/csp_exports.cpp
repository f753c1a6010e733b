// The virtual provider module: the ten CP entry points over the key files of the
// virtual U-shield. Every call reads the key afresh, is logged with its outcome (never
// a PIN) and can be made to fail through faults.txt.
#include "buffer_protocol.h"
#include "csp_entry_points.h"
#include "csp_errors.h"
#include "handle_table.h"
#include "key_lookup.h"
#include "key_pairs.h"
#include "module_unload.h"
#include "pin_prompt.h"
#include "vkey_store.h"

#include <cstdio>

using namespace z7;
using namespace z7::csp;

namespace {

// One table per process, created on first use, lets handles created by one entry point be found by
// later calls.
HandleTable& handles()
{
    static HandleTable table;
    return table;
}

std::string hex(std::uint32_t value)
{
    char text[16];
    // "0x" plus eight digits and the terminating zero fit in the 16 bytes, for example
    // "0x80090016".
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

// Runs one entry point: an injected fault or the body's error ends it. The call is
// logged before the last error is set, because writing the log touches the last error.
template <typename Body> BOOL run(const char* function, std::string line, Body body)
{
    const auto fault = vkey::injectedFault(function);
    // An injected fault replaces the body entirely, so no handle is created, changed or released
    // on that call.
    const std::uint32_t error = fault ? *fault : body();
    if (error)
        line += " error=" + hex(error);
    vkey::logCall(line);
    if (!error)
        return TRUE;
    SetLastError(error);
    return FALSE;
}

// *context is cleared before any check can fail, so every failure leaves 0 there. The checks run
// in order: provider type, flags, path, key, then container.
std::uint32_t acquire(
    HCRYPTPROV* context, LPCSTR containerPath, DWORD flags, PVTableProvStruc table)
{
    if (!context || !table)
        return error::kInvalidParameter;
    *context = 0;
    if (table->dwProvType != PROV_RSA_FULL)
        return error::kBadProvType;
    if (flags & ~CRYPT_VERIFYCONTEXT)
        return error::kBadFlags;
    // The only flag accepted is CRYPT_VERIFYCONTEXT, so verifyOnly is true exactly when it was
    // given. Only such a context may have an empty container.
    const bool verifyOnly = flags == CRYPT_VERIFYCONTEXT;
    auto path = containerPath ? parseContainerPath(containerPath) : std::nullopt;
    if (!path || (path->container.empty() && !verifyOnly))
        return error::kBadKeyset;
    const auto found = findKey(*path);
    if (!found)
        return error::kNoSmartcard;
    if (!path->container.empty() && !found->key.findContainer(path->container))
        return error::kBadKeyset;
    *context = handles().addContext({ std::move(*path), verifyOnly });
    return 0;
}

// The context keeps a cursor into the key's container list. It moves on only when a name was
// actually copied, so a length query with a null buffer, or a short buffer, returns the same name
// again. For example, with two containers and the cursor at 1, a copy moves the cursor to 2 and
// the next call gives kNoMoreItems.
std::uint32_t enumerateContainers(
    HCRYPTPROV handle, const Context& context, BYTE* data, DWORD* length, DWORD flags)
{
    if (flags & ~CRYPT_FIRST)
        return error::kBadFlags;
    const auto found = findKey(context.path);
    if (!found)
        return error::kNoSmartcard;
    const std::size_t next = (flags & CRYPT_FIRST) ? 0 : context.nextContainer;
    // The cursor is stored before the range check, so CRYPT_FIRST resets it even when the key has
    // no containers.
    handles().setNextContainer(handle, next);
    if (next >= found->key.containers.size())
        return error::kNoMoreItems;
    const std::uint32_t result = copyOutText(found->key.containers[next].name, data, length);
    if (result == 0 && data)
        handles().setNextContainer(handle, next + 1);
    return result;
}

std::uint32_t getProvParam(HCRYPTPROV handle, DWORD param, BYTE* data, DWORD* length, DWORD flags)
{
    const auto context = handles().context(handle);
    if (!context)
        return error::kBadUid;
    // Enumeration is handled before the flag check because it takes CRYPT_FIRST. PP_NAME and
    // PP_CONTAINER accept no flags.
    if (param == PP_ENUMCONTAINERS)
        return enumerateContainers(handle, *context, data, length, flags);
    if (param != PP_NAME && param != PP_CONTAINER)
        return error::kBadType;
    if (flags)
        return error::kBadFlags;
    // A verification context has an empty container, so PP_CONTAINER returns just the terminating
    // zero, with length 1.
    const std::string_view text
        = param == PP_NAME ? std::string_view(kProviderName) : context->path.container;
    return copyOutText(text, data, length);
}

std::uint32_t getUserKey(HCRYPTPROV handle, DWORD spec, HCRYPTKEY* key)
{
    const auto context = handles().context(handle);
    if (!context)
        return error::kBadUid;
    if (!key)
        return error::kInvalidParameter;
    *key = 0;
    // A verification context has no container and therefore no user key.
    if (context->path.container.empty())
        return error::kNoKey;
    const auto found = findKey(context->path);
    if (!found)
        return error::kNoSmartcard;
    std::uint32_t result = 0;
    if (!findKeyPair(found->key, context->path.container, spec, result))
        return result;
    *key = handles().addKey(handle, spec);
    return *key ? 0 : error::kBadUid;
}

// Runs `read` on the key pair behind a key handle, as the key is now.
template <typename Read> std::uint32_t onKeyPair(HCRYPTPROV handle, HCRYPTKEY keyHandle, Read read)
{
    const auto context = handles().context(handle);
    if (!context)
        return error::kBadUid;
    const auto key = handles().key(handle, keyHandle);
    if (!key)
        return error::kBadKey;
    const auto found = findKey(context->path);
    if (!found)
        return error::kNoSmartcard;
    std::uint32_t result = 0;
    const vkey::KeyPair* pair = findKeyPair(found->key, context->path.container, key->spec, result);
    return pair ? read(*pair) : result;
}

std::uint32_t deleteCertificate(HCRYPTPROV handle, HCRYPTKEY keyHandle)
{
    const auto context = handles().context(handle);
    if (!context)
        return error::kBadUid;
    const auto key = handles().key(handle, keyHandle);
    if (!key)
        return error::kBadKey;
    const std::string& container = context->path.container;
    auto found = findKey(context->path);
    if (!found)
        return error::kNoSmartcard;
    // A deletion that cannot succeed fails here, before any PIN prompt is shown.
    if (const std::uint32_t result = checkDeletable(found->key, container, key->spec))
        return result;

    PinBuffer pin;
    // The prompt fills pin only when it returns Entered. Cancelling maps to the user-cancel error,
    // and a prompt failure maps to kFail.
    switch (askPin({ found->slot, container, key->spec }, pin)) {
    case PinPromptResult::Entered:
        break;
    case PinPromptResult::Cancelled:
        return error::kCancelledByUser;
    case PinPromptResult::Failed:
        return error::kFail;
    }
    // The prompt may have stood for a while: work on the key as it is now, and let no
    // other process write it until the deletion is saved.
    const vkey::FolderLock lock;
    found = findKey(context->path);
    if (!found)
        return error::kNoSmartcard;
    const DeleteOutcome outcome = csp::deleteCertificate(
        found->key, container, key->spec, pin.data(), static_cast<std::uint32_t>(pin.size()));
    // The PIN is wiped as soon as the deletion has used it, before the key is saved.
    pin.wipe();
    // The key is saved only when the deletion changed it. A failed save reports kFail; otherwise
    // the outcome's own error, 0 on success, is returned.
    if (outcome.changed && !vkey::saveKey(found->slot, found->key))
        return error::kFail;
    return outcome.error;
}

} // namespace

extern "C" {

BOOL WINAPI CPAcquireContext(
    HCRYPTPROV* phProv, LPCSTR szContainer, DWORD dwFlags, PVTableProvStruc pVTable)
{
    // The container path is logged as given, with a null path shown as "(null)".
    const std::string line = std::string("CPAcquireContext path=")
        + (szContainer ? szContainer : "(null)") + " flags=" + hex(dwFlags);
    return run(
        "CPAcquireContext", line, [&] { return acquire(phProv, szContainer, dwFlags, pVTable); });
}

BOOL WINAPI CPGetProvParam(
    HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags)
{
    const std::string line
        = "CPGetProvParam param=" + std::to_string(dwParam) + " flags=" + hex(dwFlags);
    return run("CPGetProvParam", line,
        [&] { return getProvParam(hProv, dwParam, pbData, pdwDataLen, dwFlags); });
}

// No provider parameter can be set, so a valid context always gets kBadType.
BOOL WINAPI CPSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE*, DWORD)
{
    return run("CPSetProvParam", "CPSetProvParam param=" + std::to_string(dwParam),
        [&] { return handles().context(hProv) ? error::kBadType : error::kBadUid; });
}

BOOL WINAPI CPReleaseContext(HCRYPTPROV hProv, DWORD dwFlags)
{
    // A bad handle is reported before bad flags, and only a call with both valid releases the
    // context.
    return run("CPReleaseContext", "CPReleaseContext", [&] {
        if (!handles().context(hProv))
            return error::kBadUid;
        if (dwFlags)
            return error::kBadFlags;
        handles().releaseContext(hProv);
        return 0u;
    });
}

BOOL WINAPI CPGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey)
{
    return run("CPGetUserKey", "CPGetUserKey spec=" + std::to_string(dwKeySpec),
        [&] { return getUserKey(hProv, dwKeySpec, phUserKey); });
}

BOOL WINAPI CPExportKey(HCRYPTPROV hProv, HCRYPTKEY hKey, HCRYPTKEY hPubKey, DWORD dwBlobType,
    DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen)
{
    // Only a PUBLICKEYBLOB with no exchange key and no flags is exported. The public key bytes
    // from the key file go through the length protocol.
    return run("CPExportKey", "CPExportKey type=" + std::to_string(dwBlobType), [&] {
        return onKeyPair(hProv, hKey, [&](const vkey::KeyPair& pair) {
            if (hPubKey)
                return error::kBadKey;
            if (dwBlobType != PUBLICKEYBLOB)
                return error::kBadType;
            if (dwFlags)
                return error::kBadFlags;
            return copyOut(pair.publicKey.data(), pair.publicKey.size(), pbData, pdwDataLen);
        });
    });
}

BOOL WINAPI CPImportKey(HCRYPTPROV hProv, const BYTE*, DWORD, HCRYPTKEY, DWORD, HCRYPTKEY* phKey)
{
    // *phKey is cleared even though importing is never supported.
    return run("CPImportKey", "CPImportKey", [&] {
        if (phKey)
            *phKey = 0;
        return handles().context(hProv) ? error::kNotSupported : error::kBadUid;
    });
}

BOOL WINAPI CPGetKeyParam(
    HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags)
{
    // Only KP_CERTIFICATE is read, and a pair without a certificate gives kNoSuchCertificate
    // rather than zero bytes.
    return run("CPGetKeyParam", "CPGetKeyParam param=" + std::to_string(dwParam), [&] {
        return onKeyPair(hProv, hKey, [&](const vkey::KeyPair& pair) {
            if (dwParam != KP_CERTIFICATE)
                return error::kBadType;
            if (dwFlags)
                return error::kBadFlags;
            if (pair.certificate.empty())
                return error::kNoSuchCertificate;
            return copyOut(pair.certificate.data(), pair.certificate.size(), pbData, pdwDataLen);
        });
    });
}

BOOL WINAPI CPSetKeyParam(
    HCRYPTPROV hProv, HCRYPTKEY hKey, DWORD dwParam, const BYTE* pbData, DWORD dwFlags)
{
    return run("CPSetKeyParam", "CPSetKeyParam param=" + std::to_string(dwParam), [&] {
        if (!handles().context(hProv))
            return error::kBadUid;
        if (!handles().key(hProv, hKey))
            return error::kBadKey;
        // Deleting the certificate is the only parameter that can be set, and it takes no data and
        // no flags.
        if (dwParam != kParamDeleteCertificate)
            return error::kBadType;
        if (pbData)
            return error::kInvalidParameter;
        if (dwFlags)
            return error::kBadFlags;
        return deleteCertificate(hProv, hKey);
    });
}

BOOL WINAPI CPDestroyKey(HCRYPTPROV hProv, HCRYPTKEY hKey)
{
    return run("CPDestroyKey", "CPDestroyKey", [&] {
        if (!handles().context(hProv))
            return error::kBadUid;
        // A key handle that does not belong to this context gives kBadKey.
        return handles().destroyKey(hProv, hKey) ? 0u : error::kBadKey;
    });
}

// Bound once per process; a host that frees it gets back what the runtime kept.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    releaseRuntimeOnUnload(instance, reason, reserved);
    return TRUE;
}

} // extern "C"
