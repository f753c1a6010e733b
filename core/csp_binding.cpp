/*
 * Calls the provider module through entry points looked up by name. Each operation works through a
 * scoped Context and, where it needs one, a Key, so CPDestroyKey and CPReleaseContext run on every
 * return path. Failures are reported as the thread's last error, or NTE_FAIL when none is set.
 * Reads pass through checkedLength, so a reported length never exceeds the offered buffer.
 * walkKeyPairs combines listContainers, containerNames and the per-pair calls to visit the key
 * pairs of a slot.
 */
#include "csp_binding.h"

#include "container_list.h"

namespace z7 {
namespace {

constexpr DWORD kNameBufferSize = 256;

// A failed call that set no error would otherwise read as 0, which callers take as success.
DWORD lastError()
{
    const DWORD error = GetLastError();
    return error ? error : static_cast<DWORD>(NTE_FAIL);
}

// A provider that reports success with more bytes than the buffer offered has not
// delivered them: the read failed, and the length never exceeds the buffer.
DWORD checkedLength(DWORD result, DWORD offered, DWORD& length)
{
    // Example: with 400 bytes offered and a reported success of 500 bytes, `length` becomes 400
    // and ERROR_MORE_DATA is returned; a failure that was already reported keeps its own code.
    if (length <= offered)
        return result;
    length = offered;
    return result ? result : static_cast<DWORD>(ERROR_MORE_DATA);
}

} // namespace

// A provider context, released with CPReleaseContext when it goes out of scope.
class CspBinding::Context {
public:
    Context(CspBinding& csp, const std::string& path, DWORD flags)
        : csp_(csp)
    {
        // An unbound module sets the provider-failure error, so lastError() reports that code
        // rather than NTE_FAIL.
        if (!csp_.bound_) {
            SetLastError(kProviderModuleFailure);
            return;
        }
        // A failed acquire leaves the handle 0, so nothing is released later.
        if (!csp_.entry_.acquireContext(&handle_, path.c_str(), flags, &csp_.table_))
            handle_ = 0;
    }
    ~Context()
    {
        if (handle_)
            csp_.entry_.releaseContext(handle_, 0);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    explicit operator bool() const { return handle_ != 0; }
    HCRYPTPROV get() const { return handle_; }

private:
    CspBinding& csp_;
    HCRYPTPROV handle_ = 0;
};

// A key pair handle of a context, destroyed with CPDestroyKey when it goes out of scope.
class CspBinding::Key {
public:
    // The context is held by reference and must outlive the key, because the destructor passes it
    // to CPDestroyKey.
    Key(CspBinding& csp, const Context& context, std::uint32_t keySpec)
        : csp_(csp)
        , context_(context)
    {
        if (!csp_.entry_.getUserKey(context_.get(), keySpec, &handle_))
            handle_ = 0;
    }
    ~Key()
    {
        if (handle_)
            csp_.entry_.destroyKey(context_.get(), handle_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    explicit operator bool() const { return handle_ != 0; }
    HCRYPTKEY get() const { return handle_; }

private:
    CspBinding& csp_;
    const Context& context_;
    HCRYPTKEY handle_ = 0;
};

CspBinding::CspBinding(const wchar_t* moduleName)
{
    // The table is filled even if loading fails, so `table_` is always valid to pass.
    table_.dwProvType = PROV_RSA_FULL;
    module_.reset(LoadLibraryW(moduleName));
    if (!module_)
        return;
    HMODULE m = module_.get();
    entry_.acquireContext = procAddress<CPAcquireContext_fn>(m, "CPAcquireContext");
    entry_.getProvParam = procAddress<CPGetProvParam_fn>(m, "CPGetProvParam");
    entry_.setProvParam = procAddress<CPSetProvParam_fn>(m, "CPSetProvParam");
    entry_.releaseContext = procAddress<CPReleaseContext_fn>(m, "CPReleaseContext");
    entry_.getUserKey = procAddress<CPGetUserKey_fn>(m, "CPGetUserKey");
    entry_.exportKey = procAddress<CPExportKey_fn>(m, "CPExportKey");
    entry_.importKey = procAddress<CPImportKey_fn>(m, "CPImportKey");
    entry_.getKeyParam = procAddress<CPGetKeyParam_fn>(m, "CPGetKeyParam");
    entry_.setKeyParam = procAddress<CPSetKeyParam_fn>(m, "CPSetKeyParam");
    entry_.destroyKey = procAddress<CPDestroyKey_fn>(m, "CPDestroyKey");
    const CspEntryPoints& e = entry_;
    // Set only when all ten entry points were found; Context refuses to call anything otherwise.
    bound_ = e.acquireContext && e.getProvParam && e.setProvParam && e.releaseContext
        && e.getUserKey && e.exportKey && e.importKey && e.getKeyParam && e.setKeyParam
        && e.destroyKey;
}

DWORD CspBinding::listContainers(
    const std::string& readerPath, std::uint8_t* list, std::size_t capacity, std::size_t& length)
{
    length = 0;
    // Listing opens the reader with the verify-context flag, so it needs no container.
    Context context(*this, readerPath, kVerifyContext);
    if (!context)
        return lastError();
    // The first call asks for the first container; later calls pass 0 to continue from there.
    DWORD flags = kEnumFirst;
    for (;;) {
        BYTE name[kNameBufferSize];
        DWORD size = kNameBufferSize;
        // Any failure of the call ends the enumeration.
        if (!entry_.getProvParam(context.get(), kEnumContainers, name, &size, flags))
            break;
        flags = 0;
        // A name the record's length byte cannot hold is left out; the others still count.
        if (appendContainerRecord(list, capacity, length, name, size) == AppendResult::Full)
            break;
    }
    // Once a context was acquired, whatever stopped the loop is not reported.
    return 0;
}

template <typename Operation>
DWORD CspBinding::withUserKey(
    const std::string& containerPath, std::uint32_t keySpec, Operation operation)
{
    Context context(*this, containerPath, 0);
    if (!context)
        return lastError();
    // Declared after the context, so the key is destroyed before the context is released.
    Key key(*this, context, keySpec);
    if (!key)
        return lastError();
    return operation(context.get(), key.get()) ? 0 : lastError();
}

DWORD CspBinding::exportPublicKey(
    const std::string& containerPath, std::uint32_t keySpec, std::uint8_t* buffer, DWORD& length)
{
    // Kept before the call because the provider overwrites `length`.
    const DWORD offered = length;
    const DWORD result
        = withUserKey(containerPath, keySpec, [&](HCRYPTPROV context, HCRYPTKEY key) {
              return entry_.exportKey(context, key, 0, kPublicKeyBlob, 0, buffer, &length);
          });
    return checkedLength(result, offered, length);
}

DWORD CspBinding::readCertificate(
    const std::string& containerPath, std::uint32_t keySpec, std::uint8_t* buffer, DWORD& length)
{
    const DWORD offered = length;
    const DWORD result
        = withUserKey(containerPath, keySpec, [&](HCRYPTPROV context, HCRYPTKEY key) {
              return entry_.getKeyParam(context, key, kKeyCertificate, buffer, &length, 0);
          });
    return checkedLength(result, offered, length);
}

DWORD CspBinding::deleteCertificate(const std::string& containerPath, std::uint32_t keySpec)
{
    return withUserKey(containerPath, keySpec, [&](HCRYPTPROV context, HCRYPTKEY key) {
        return entry_.setKeyParam(context, key, kParamDeleteCertificate, nullptr, 0);
    });
}

CspBinding& processCsp()
{
    // A function-local static, constructed on the first call; C++ makes that construction
    // thread-safe.
    static CspBinding binding;
    return binding;
}

void walkKeyPairs(CspBinding& csp, std::uint32_t slot, std::size_t listCapacity,
    bool exportPublicKeys, const std::function<void(const KeyPairOnKey&)>& visit)
{
    const std::string reader = slotReaderPath(slot);
    std::vector<std::uint8_t> list(listCapacity);
    std::size_t length = 0;
    // If the list cannot be read, nothing is visited.
    if (csp.listContainers(reader, list.data(), list.size(), length) != 0)
        return;
    for (const std::string& name : containerNames(list.data(), length)) {
        // The reader path ends with a backslash, so the container name is appended directly.
        const std::string path = reader + name;
        for (std::uint32_t spec : { kKeySpecExchange, kKeySpecSignature }) {
            KeyPairOnKey pair;
            pair.container = name;
            pair.keySpec = spec;
            if (exportPublicKeys) {
                std::uint8_t blob[kPublicKeyBufferSize];
                DWORD blobLength = sizeof blob;
                // This skips only the current key spec; the container's other pair is still tried.
                if (csp.exportPublicKey(path, spec, blob, blobLength) != 0)
                    continue;
                pair.publicKey.assign(blob, blob + blobLength);
            }
            std::vector<std::uint8_t> certificate(kCertificateBufferSize);
            DWORD certificateLength = static_cast<DWORD>(certificate.size());
            pair.certificateRead
                = csp.readCertificate(path, spec, certificate.data(), certificateLength) == 0;
            if (pair.certificateRead)
                pair.certificate.assign(
                    certificate.begin(), certificate.begin() + certificateLength);
            else if (!exportPublicKeys)
                continue;
            visit(pair);
        }
    }
}

} // namespace z7
