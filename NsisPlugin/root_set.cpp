/*
 * Reads the embedded certificates from this module's resources into a list of bytes with trust
 * roles. The list follows the fixed table order, and any resource that cannot be found, loaded or
 * locked is skipped.
 */
#include "root_set.h"

#include "root_set_ids.h"

#include <windows.h>

namespace plw {

namespace {

HMODULE thisModule()
{
    HMODULE module = nullptr;
    // Looking the module up from the address of one of its own functions gives the plug-in's
    // module rather than the host's, without adding a reference.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

} // namespace

std::vector<RootCertificate> rootSet()
{
    const struct {
        int id;
        RootRole role;
    } order[] = {
        { kRootCertificate1, RootRole::TrustedCa },
        { kRootCertificate2, RootRole::TrustedCa },
        { kRootCertificate3, RootRole::TrustedCa },
        { kRootCertificate4, RootRole::TrustedPeer },
        { kRootCertificate5, RootRole::TrustedPeer },
    };
    std::vector<RootCertificate> set;
    const HMODULE module = thisModule();
    for (const auto& entry : order) {
        const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
        const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        const void* data = loaded ? LockResource(loaded) : nullptr;
        if (!data)
            continue;
        // The bytes are copied at their resource size, so any zero bytes inside them are kept.
        set.push_back({ std::string(static_cast<const char*>(data), SizeofResource(module, found)), entry.role });
    }
    return set;
}

} // namespace plw
