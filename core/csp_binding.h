// The provider module "Z7CSP_PLW.dll", bound once per process and called through its
// own entry points (not through the system's provider registry): list a key's
// containers, export a public key, read and delete a certificate. Each operation
// acquires its own provider context on a path and releases it, with any key handle, on
// every path; it returns 0 or the thread's last error.
#pragma once

#include "csp_abi.h"
#include "win_handles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace z7 {

inline constexpr const wchar_t kCspModuleName[] = L"Z7CSP_PLW.dll";
inline constexpr std::size_t kCertificateBufferSize = 4096;
inline constexpr std::size_t kPublicKeyBufferSize = 400;
inline constexpr std::uint32_t kKeySpecExchange = 1;
inline constexpr std::uint32_t kKeySpecSignature = 2;

struct CspEntryPoints {
    CPAcquireContext_fn acquireContext = nullptr;
    CPGetProvParam_fn getProvParam = nullptr;
    CPSetProvParam_fn setProvParam = nullptr;
    CPReleaseContext_fn releaseContext = nullptr;
    CPGetUserKey_fn getUserKey = nullptr;
    CPExportKey_fn exportKey = nullptr;
    CPImportKey_fn importKey = nullptr;
    CPGetKeyParam_fn getKeyParam = nullptr;
    CPSetKeyParam_fn setKeyParam = nullptr;
    CPDestroyKey_fn destroyKey = nullptr;
};

class CspBinding {
public:
    explicit CspBinding(const wchar_t* moduleName = kCspModuleName);
    CspBinding(const CspBinding&) = delete;
    CspBinding& operator=(const CspBinding&) = delete;

    bool bound() const { return bound_; }

    // Lists the containers of the key at `readerPath` into `list` (records of
    // container_list.h); leaves out a name too long for its record and stops before a
    // record that would not fit. Returns 0 once a context was acquired, whatever ended
    // the enumeration.
    DWORD listContainers(const std::string& readerPath, std::uint8_t* list, std::size_t capacity,
        std::size_t& length);
    // `length` is the buffer's size on entry and the bytes written on success. A
    // provider that claims more bytes than the buffer holds has failed the read
    // (ERROR_MORE_DATA); `length` never exceeds the buffer's size.
    DWORD exportPublicKey(const std::string& containerPath, std::uint32_t keySpec,
        std::uint8_t* buffer, DWORD& length);
    DWORD readCertificate(const std::string& containerPath, std::uint32_t keySpec,
        std::uint8_t* buffer, DWORD& length);
    DWORD deleteCertificate(const std::string& containerPath, std::uint32_t keySpec);

private:
    class Context;
    class Key;
    // Acquires a context on the container, gets the key pair and runs `operation` with
    // both; releases them on every path.
    template <typename Operation>
    DWORD withUserKey(const std::string& containerPath, std::uint32_t keySpec, Operation operation);

    unique_hmodule module_;
    CspEntryPoints entry_;
    VTableProvStruc table_ {};
    bool bound_ = false;
};

// The binding of this process: made on first use, released when the process (or the
// module holding it) unloads. Binding on first use rather than while the module loads
// keeps LoadLibrary out of the loader's lock.
CspBinding& processCsp();

// One key pair found on a key.
struct KeyPairOnKey {
    std::string container;
    std::uint32_t keySpec = 0;
    std::vector<std::uint8_t> publicKey; // filled when public keys were exported
    std::vector<std::uint8_t> certificate; // the bytes read; empty when reading failed
    bool certificateRead = false;
};

// Walks the key pairs of the key in `slot`: every container that a list of
// `listCapacity` bytes holds (kToolContainerListSize, kWebContainerListSize), from the
// start, the exchange pair before the signature pair. With `exportPublicKeys`, a pair
// whose public key cannot be exported does not exist; otherwise a pair is reported when
// its certificate can be read. A failing call skips that key pair only.
void walkKeyPairs(CspBinding& csp, std::uint32_t slot, std::size_t listCapacity,
    bool exportPublicKeys, const std::function<void(const KeyPairOnKey&)>& visit);

} // namespace z7
