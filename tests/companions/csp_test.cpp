// The virtual provider module, loaded and called through its entry points as the suite
// calls it.
#include "csp_entry_points.h"
#include "key_file.h"
#include "vkey_fixture.h"
#include "win_handles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace z7;

namespace {

// Loads the provider DLL, resolves its CP entry points and calls them as the suite does, against
// virtual keys that the fixture plugs into numbered slots and reads back. Each test plugs a key
// and acquires a context on a slot path or a device path. It then gets a key pair and reads,
// exports or deletes certificates, checking the results along with the fixture's call log, prompt
// log and queued PIN answers. onKeyPair pairs every successful acquire with a release and every
// obtained key with a destroy, so handle handling is checked on every call. The last tests set the
// language value in the registry for a scope and drive the real PIN dialog from a second thread.
constexpr char kPin[] = "11223344";
// The key parameter that deletes a key pair's certificate; it is sent through setKeyParam with no
// data and no length.
constexpr DWORD kDelete = kParamDeleteCertificate;

// Builds the slot form of a path: reader prefix, slot number, a backslash, then the container.
// With the default empty container the path ends in that backslash, which is the reader-only form
// that verify contexts use.
std::string slotPath(std::uint32_t slot, const std::string& container = "")
{
    return "\\\\.\\Korvanet QuillToken " + std::to_string(slot) + "\\" + container;
}

// Same layout as slotPath, with the key's device name in place of the slot number. A name that
// matches no plugged key gives SCARD_E_NO_SMARTCARD in the tests below.
std::string devicePath(const std::string& device, const std::string& container = "")
{
    return "\\\\.\\Korvanet " + device + "\\" + container;
}

// A fixed 13-byte blob whose last byte is `tag`, so each key pair's blob is distinct. Exports are
// compared byte for byte with publicBlob(tag), which tells which pair answered.
std::vector<std::uint8_t> publicBlob(std::uint8_t tag)
{
    return { 0x06, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00, 'R', 'S', 'A', '1', tag };
}

// A key with an RSA container holding both key pairs and an SM2 container holding
// only a signature key pair.
vkey::VirtualKey keyWithCertificates(const std::string& device = "QT000003")
{
    // The tests reach this key either by slot 3 or by its device name, QT000003 by default.
    auto key = test::VirtualKeys::makeKey("PLW0000000000003", device);
    key.pin = kPin;
    // Three tries out of three: after three wrong PINs the tries reach 0 and the key locks, as
    // WrongPins checks.
    key.maxTries = key.tries = 3;
    // Each container lists its exchange pair and then its signature pair, each as a public blob
    // and a certificate. The SM2 container's empty first entry means it has no exchange pair, so
    // asking for AT_KEYEXCHANGE there gives NTE_NO_KEY.
    key.containers = {
        { "PLW-RSA-1", { publicBlob(1), test::readFixture(L"rsa2048.der") },
            { publicBlob(2), test::readFixture(L"rsa1024.der") } },
        { "PLW-SM2-SIGN", {}, { publicBlob(3), test::readFixture(L"sm2.der") } },
    };
    return key;
}

// Outcome of one read or export: bytes holds data only when error is 0 and is emptied otherwise.
struct Bytes {
    DWORD error = 0;
    std::vector<std::uint8_t> bytes;
};

// Each test gets a fresh load of the provider DLL with its entry points resolved into the
// function-pointer fields. `keys` is the virtual-key store whose plugged keys the provider sees.
class ProviderModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the load fails, the ASSERT inside SetUp ends the test before any entry point is
        // called.
        module.reset(LoadLibraryW(L"Z7CSP_PLW.dll"));
        ASSERT_TRUE(module);
        const HMODULE m = module.get();
        acquireFn = procAddress<CPAcquireContext_fn>(m, "CPAcquireContext");
        getProvParam = procAddress<CPGetProvParam_fn>(m, "CPGetProvParam");
        setProvParam = procAddress<CPSetProvParam_fn>(m, "CPSetProvParam");
        releaseContext = procAddress<CPReleaseContext_fn>(m, "CPReleaseContext");
        getUserKey = procAddress<CPGetUserKey_fn>(m, "CPGetUserKey");
        exportKey = procAddress<CPExportKey_fn>(m, "CPExportKey");
        importKey = procAddress<CPImportKey_fn>(m, "CPImportKey");
        getKeyParam = procAddress<CPGetKeyParam_fn>(m, "CPGetKeyParam");
        setKeyParam = procAddress<CPSetKeyParam_fn>(m, "CPSetKeyParam");
        destroyKey = procAddress<CPDestroyKey_fn>(m, "CPDestroyKey");
        // All ten pointers must resolve, so a missing export fails here instead of as a null call
        // inside a test.
        ASSERT_TRUE(acquireFn && getProvParam && setProvParam && releaseContext && getUserKey
            && exportKey && importKey && getKeyParam && setKeyParam && destroyKey);
        // Acquire receives this table; RejectsBadPaths changes dwProvType to 24 to get
        // NTE_BAD_PROV_TYPE.
        table.dwProvType = PROV_RSA_FULL;
    }

    // 0 on success, else the last error the call set.
    static DWORD outcome(BOOL ok) { return ok ? 0 : GetLastError(); }

    // Presets the handle to 0xBAD so that a refused acquire must actively write 0, which the path
    // test checks after every refusal.
    DWORD acquire(HCRYPTPROV& context, const std::string& path, DWORD flags = 0)
    {
        context = 0xBAD;
        return outcome(acquireFn(&context, path.c_str(), flags, &table));
    }

    // Runs `work` on the key pair as the suite does: acquire, get the key, work, then
    // destroy the key and release the context on every path.
    template <typename Work> DWORD onKeyPair(const std::string& path, DWORD spec, Work work)
    {
        HCRYPTPROV context = 0;
        // A failed acquire leaves nothing to release, so the error is returned at once.
        if (const DWORD error = acquire(context, path))
            return error;
        HCRYPTKEY key = 0;
        // Only a key that was actually obtained is destroyed; the context is released on both
        // paths.
        DWORD error = outcome(getUserKey(context, spec, &key));
        if (!error) {
            // The work's error becomes the result. Destroy and release failures are reported as
            // separate expectation failures and are not folded into the return value.
            error = work(context, key);
            EXPECT_EQ(outcome(destroyKey(context, key)), 0u);
        }
        EXPECT_EQ(outcome(releaseContext(context, 0)), 0u);
        return error;
    }

    Bytes readCertificate(const std::string& path, DWORD spec)
    {
        // Reads KP_CERTIFICATE in a single call into a 4096-byte buffer and trims the buffer to
        // the returned length; a longer certificate would fail with ERROR_MORE_DATA.
        Bytes out;
        out.error = onKeyPair(path, spec, [&](HCRYPTPROV context, HCRYPTKEY key) {
            out.bytes.resize(4096);
            DWORD length = 4096;
            const DWORD error
                = outcome(getKeyParam(context, key, KP_CERTIFICATE, out.bytes.data(), &length, 0));
            out.bytes.resize(error ? 0 : length);
            return error;
        });
        return out;
    }

    Bytes exportPublicKey(const std::string& path, DWORD spec)
    {
        // Same pattern as readCertificate for PUBLICKEYBLOB. The 400-byte buffer easily holds the
        // 13-byte blobs used here.
        Bytes out;
        out.error = onKeyPair(path, spec, [&](HCRYPTPROV context, HCRYPTKEY key) {
            out.bytes.resize(400);
            DWORD length = 400;
            const DWORD error
                = outcome(exportKey(context, key, 0, PUBLICKEYBLOB, 0, out.bytes.data(), &length));
            out.bytes.resize(error ? 0 : length);
            return error;
        });
        return out;
    }

    DWORD deleteCertificate(const std::string& path, DWORD spec)
    {
        // The PIN for deletion is not passed in this call; it comes from the store's queued
        // answers or from the dialog.
        return onKeyPair(path, spec, [&](HCRYPTPROV context, HCRYPTKEY key) {
            return outcome(setKeyParam(context, key, kDelete, nullptr, 0));
        });
    }

    // A text parameter of the context, or its error as text.
    std::string provText(HCRYPTPROV context, DWORD param, DWORD flags = 0)
    {
        // 256 bytes hold the longest container name plus its zero, which is exactly what the
        // enumeration test's longest name needs.
        BYTE buffer[256];
        DWORD length = sizeof buffer;
        if (const DWORD error = outcome(getProvParam(context, param, buffer, &length, flags)))
            return "error " + std::to_string(error);
        // The returned length counts the terminating zero, so the string is built from one byte
        // fewer.
        EXPECT_EQ(buffer[length - 1], 0) << "texts end with their zero";
        return std::string(reinterpret_cast<char*>(buffer), length - 1);
    }

    // Declared before module, so the store is built before the DLL loads and destroyed only after
    // the module handle goes.
    test::VirtualKeys keys;
    unique_hmodule module;
    // Value-initialised, so every field except dwProvType is zero when the table is passed to
    // acquire.
    VTableProvStruc table {};
    CPAcquireContext_fn acquireFn = nullptr;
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

} // namespace

TEST_F(ProviderModule, AcquiresOnBothPathFormsAndRejectsBadPaths)
{
    keys.plug(3, keyWithCertificates("QT000003"));
    // A key whose device name reads like a slot reader: the slot form wins.
    auto lookalike = test::VirtualKeys::makeKey("PLW0000000000007", "QuillToken 3");
    // The container "Other" exists only on the look-alike key, so reaching it shows which key a
    // path resolved to.
    lookalike.containers = { { "Other", { publicBlob(9), {} }, {} } };
    keys.plug(7, lookalike);

    struct Case {
        const char* what;
        std::string path;
        DWORD flags;
        DWORD error;
    };
    // Success needs an existing container, or a reader-only path with CRYPT_VERIFYCONTEXT. Blanks
    // after a device name are ignored. A name over 16 bytes, a path missing its final backslash
    // and another reader prefix are all bad keysets. An empty slot or an unknown device name gives
    // SCARD_E_NO_SMARTCARD.
    const Case cases[] = {
        { "slot form", slotPath(3, "PLW-RSA-1"), 0, 0 },
        { "device form", devicePath("QT000003", "PLW-SM2-SIGN"), 0, 0 },
        { "device name padded with blanks", devicePath("QT000003    ", "PLW-RSA-1"), 0, 0 },
        { "slot form before device name", devicePath("QuillToken 3", "Other"), 0,
            DWORD(NTE_BAD_KEYSET) },
        { "the look-alike by its slot", slotPath(7, "Other"), 0, 0 },
        { "reader only, verify context", slotPath(3), CRYPT_VERIFYCONTEXT, 0 },
        { "reader only, full context", slotPath(3), 0, DWORD(NTE_BAD_KEYSET) },
        { "unknown container", slotPath(3, "PLW-RSA-9"), 0, DWORD(NTE_BAD_KEYSET) },
        { "no key in the slot", slotPath(4, "PLW-RSA-1"), 0, DWORD(SCARD_E_NO_SMARTCARD) },
        { "no key with the device name", devicePath("QT000004", "PLW-RSA-1"), 0,
            DWORD(SCARD_E_NO_SMARTCARD) },
        { "reader not ended", "\\\\.\\Korvanet QuillToken 3", 0, DWORD(NTE_BAD_KEYSET) },
        { "other reader family", "\\\\.\\Other QuillToken 3\\PLW-RSA-1", 0, DWORD(NTE_BAD_KEYSET) },
        { "device name over 16 bytes", devicePath("QT000003QT000003Q", "PLW-RSA-1"), 0,
            DWORD(NTE_BAD_KEYSET) },
        { "unsupported flag", slotPath(3, "PLW-RSA-1"), CRYPT_NEWKEYSET, DWORD(NTE_BAD_FLAGS) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HCRYPTPROV context = 0;
        // ASSERT stops the loop on the first wrong outcome, because the checks that follow would
        // use an unusable handle.
        ASSERT_EQ(acquire(context, c.path, c.flags), c.error);
        if (c.error) {
            // A refused acquire must zero the handle, overwriting the 0xBAD preset.
            EXPECT_EQ(context, 0u);
            continue;
        }
        // PP_CONTAINER is the text after the last backslash. For the reader-only path slotPath(3),
        // rfind finds the final character, so the expected name is the empty string.
        EXPECT_EQ(provText(context, PP_CONTAINER), c.path.substr(c.path.rfind('\\') + 1));
        EXPECT_EQ(provText(context, PP_NAME), "Korvanet Quill CSP PLWBank v1.0");
        EXPECT_EQ(outcome(releaseContext(context, 0)), 0u);
    }

    HCRYPTPROV context = 0;
    // A null path is refused even for a verify context.
    EXPECT_EQ(
        outcome(acquireFn(&context, nullptr, CRYPT_VERIFYCONTEXT, &table)), DWORD(NTE_BAD_KEYSET));
    // With the path still valid, the changed provider type alone makes acquire fail.
    table.dwProvType = 24;
    EXPECT_EQ(acquire(context, slotPath(3, "PLW-RSA-1")), DWORD(NTE_BAD_PROV_TYPE));
}

TEST_F(ProviderModule, EnumeratesContainersOneCallEachWithTheLengthProtocol)
{
    auto key = keyWithCertificates();
    // A name exactly kMaxContainerName characters long, the boundary that provText's 256-byte
    // buffer must still hold with its zero.
    const std::string longest(vkey::kMaxContainerName, 'L');
    key.containers.push_back({ longest, { publicBlob(4), {} }, {} });
    keys.plug(3, key);
    HCRYPTPROV context = 0;
    // Enumeration runs on a reader-only verify context, which names no container of its own.
    ASSERT_EQ(acquire(context, slotPath(3), CRYPT_VERIFYCONTEXT), 0u);

    DWORD length = 0;
    // With a null buffer and CRYPT_FIRST, only the needed length comes back, zero included: sizeof
    // "PLW-RSA-1" is 10.
    ASSERT_EQ(outcome(getProvParam(context, PP_ENUMCONTAINERS, nullptr, &length, CRYPT_FIRST)), 0u);
    EXPECT_EQ(length, sizeof "PLW-RSA-1");
    // The 0xEE fill shows whether the provider wrote into a buffer it refused.
    BYTE small[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
    length = sizeof small;
    // Four bytes are too few, so ERROR_MORE_DATA comes back with the full length of 10. Flags 0
    // here continues the enumeration begun by the length query.
    EXPECT_EQ(outcome(getProvParam(context, PP_ENUMCONTAINERS, small, &length, 0)),
        DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(length, sizeof "PLW-RSA-1");
    EXPECT_EQ(small[0], 0xEE);

    // Neither the length query nor the short buffer moved the enumeration on.
    EXPECT_EQ(provText(context, PP_ENUMCONTAINERS, 0), "PLW-RSA-1");
    EXPECT_EQ(provText(context, PP_ENUMCONTAINERS, 0), "PLW-SM2-SIGN");
    EXPECT_EQ(provText(context, PP_ENUMCONTAINERS, 0), longest) << "254 bytes and the zero fit 256";
    // Past the end, each further call keeps failing with ERROR_NO_MORE_ITEMS and does not wrap
    // round to the start.
    EXPECT_EQ(
        provText(context, PP_ENUMCONTAINERS, 0), "error " + std::to_string(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(
        provText(context, PP_ENUMCONTAINERS, 0), "error " + std::to_string(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(provText(context, PP_ENUMCONTAINERS, CRYPT_FIRST), "PLW-RSA-1") << "first restarts";

    // A verify context's container name is empty.
    EXPECT_EQ(provText(context, PP_CONTAINER), "");
    // Enumerating algorithms is refused with NTE_BAD_TYPE.
    EXPECT_EQ(provText(context, PP_ENUMALGS), "error " + std::to_string(DWORD(NTE_BAD_TYPE)));
    EXPECT_EQ(outcome(releaseContext(context, 0)), 0u);

    // Slot 5 holds a key made without containers, so even the first enumeration call finds
    // nothing.
    keys.plug(5, test::VirtualKeys::makeKey("PLW0000000000005", "QT000005"));
    ASSERT_EQ(acquire(context, slotPath(5), CRYPT_VERIFYCONTEXT), 0u);
    EXPECT_EQ(provText(context, PP_ENUMCONTAINERS, CRYPT_FIRST),
        "error " + std::to_string(ERROR_NO_MORE_ITEMS))
        << "a key without containers";
    EXPECT_EQ(outcome(releaseContext(context, 0)), 0u);
}

TEST_F(ProviderModule, ExportsPublicKeysAndReadsCertificatesPerKeyPair)
{
    keys.plug(3, keyWithCertificates());
    const auto rsa2048 = test::readFixture(L"rsa2048.der");

    // The same certificate comes back whether the container is reached by slot or by device name.
    EXPECT_EQ(readCertificate(slotPath(3, "PLW-RSA-1"), AT_KEYEXCHANGE).bytes, rsa2048);
    EXPECT_EQ(readCertificate(devicePath("QT000003", "PLW-RSA-1"), AT_KEYEXCHANGE).bytes, rsa2048);
    EXPECT_EQ(readCertificate(slotPath(3, "PLW-RSA-1"), AT_SIGNATURE).bytes,
        test::readFixture(L"rsa1024.der"));
    EXPECT_EQ(exportPublicKey(slotPath(3, "PLW-RSA-1"), AT_SIGNATURE).bytes, publicBlob(2));

    // The container with only a signature key pair.
    EXPECT_EQ(
        exportPublicKey(slotPath(3, "PLW-SM2-SIGN"), AT_KEYEXCHANGE).error, DWORD(NTE_NO_KEY));
    EXPECT_EQ(
        readCertificate(slotPath(3, "PLW-SM2-SIGN"), AT_KEYEXCHANGE).error, DWORD(NTE_NO_KEY));
    EXPECT_EQ(exportPublicKey(slotPath(3, "PLW-SM2-SIGN"), AT_SIGNATURE).bytes, publicBlob(3));
    EXPECT_EQ(readCertificate(slotPath(3, "PLW-SM2-SIGN"), AT_SIGNATURE).bytes,
        test::readFixture(L"sm2.der"));
    // Spec 3 is neither AT_KEYEXCHANGE (1) nor AT_SIGNATURE (2), and it fails the same way as a
    // pair the container lacks.
    EXPECT_EQ(readCertificate(slotPath(3, "PLW-SM2-SIGN"), 3).error, DWORD(NTE_NO_KEY));

    // Length query and short buffers; other parameters and blob types.
    const DWORD error = onKeyPair(
        slotPath(3, "PLW-RSA-1"), AT_KEYEXCHANGE, [&](HCRYPTPROV context, HCRYPTKEY key) {
            // A length query with a null buffer succeeds and reports the certificate's full size.
            DWORD length = 0;
            EXPECT_EQ(outcome(getKeyParam(context, key, KP_CERTIFICATE, nullptr, &length, 0)), 0u);
            EXPECT_EQ(length, rsa2048.size());
            // One byte short is enough to be refused; the 0xEE fill checks that nothing was
            // copied.
            std::vector<BYTE> buffer(rsa2048.size() - 1, 0xEE);
            length = static_cast<DWORD>(buffer.size());
            EXPECT_EQ(outcome(getKeyParam(context, key, KP_CERTIFICATE, buffer.data(), &length, 0)),
                DWORD(ERROR_MORE_DATA));
            EXPECT_EQ(length, rsa2048.size());
            EXPECT_EQ(buffer[0], 0xEE);

            // The export length query likewise reports 13, the size of publicBlob(1).
            length = 0;
            EXPECT_EQ(outcome(exportKey(context, key, 0, PUBLICKEYBLOB, 0, nullptr, &length)), 0u);
            EXPECT_EQ(length, publicBlob(1).size());
            BYTE blob[4];
            length = sizeof blob;
            EXPECT_EQ(outcome(exportKey(context, key, 0, PUBLICKEYBLOB, 0, blob, &length)),
                DWORD(ERROR_MORE_DATA));
            EXPECT_EQ(length, publicBlob(1).size());

            // Only PUBLICKEYBLOB exports. A private blob, reading KP_ALGID and setting
            // KP_CERTIFICATE are all refused with NTE_BAD_TYPE.
            length = sizeof blob;
            EXPECT_EQ(outcome(exportKey(context, key, 0, PRIVATEKEYBLOB, 0, blob, &length)),
                DWORD(NTE_BAD_TYPE));
            EXPECT_EQ(outcome(getKeyParam(context, key, KP_ALGID, blob, &length, 0)),
                DWORD(NTE_BAD_TYPE));
            EXPECT_EQ(
                outcome(setKeyParam(context, key, KP_CERTIFICATE, blob, 0)), DWORD(NTE_BAD_TYPE));
            return DWORD(0);
        });
    EXPECT_EQ(error, 0u);

    // Only the exchange certificate is cleared and the pair still exists. Reading therefore gives
    // SCARD_E_NO_SUCH_CERTIFICATE instead of NTE_NO_KEY, and the public key still exports.
    auto noCertificate = keyWithCertificates();
    noCertificate.containers[0].exchange.certificate.clear();
    // Plugging slot 3 again replaces the key that was there.
    keys.plug(3, noCertificate);
    EXPECT_EQ(readCertificate(slotPath(3, "PLW-RSA-1"), AT_KEYEXCHANGE).error,
        DWORD(SCARD_E_NO_SUCH_CERTIFICATE));
    EXPECT_EQ(exportPublicKey(slotPath(3, "PLW-RSA-1"), AT_KEYEXCHANGE).bytes, publicBlob(1));
}

TEST_F(ProviderModule, DeletesTheCertificateAfterTheRightPinAndKeepsTheKeyPair)
{
    keys.plug(3, keyWithCertificates());
    // Two answers are queued and only the first is used. The second shows that the later, refused
    // deletion asks for nothing.
    keys.queueAnswers({ std::string("pin ") + kPin, "pin 99999999" });

    ASSERT_EQ(deleteCertificate(slotPath(3, "PLW-RSA-1"), AT_KEYEXCHANGE), 0u);
    const auto after = keys.read(3);
    EXPECT_TRUE(after.containers[0].exchange.certificate.empty());
    EXPECT_EQ(after.containers[0].exchange.publicKey, publicBlob(1));
    EXPECT_EQ(after.containers[0].signature.certificate, test::readFixture(L"rsa1024.der"));
    EXPECT_EQ(after.containers[1].signature.certificate, test::readFixture(L"sm2.der"));
    // The right PIN leaves the tries at their maximum.
    EXPECT_EQ(after.tries, 3);
    // One prompt is logged with its slot, container, spec 1 for the exchange pair and the kind of
    // answer; the PIN itself is not in it.
    EXPECT_EQ(keys.shown(),
        (std::vector<std::string> { "csp-pin\tslot=3\tcontainer=PLW-RSA-1\tspec=1\tanswer=pin" }));

    // Nothing left to delete: refused before any prompt, the queued answer stays.
    EXPECT_EQ(deleteCertificate(slotPath(3, "PLW-RSA-1"), AT_KEYEXCHANGE),
        DWORD(SCARD_E_NO_SUCH_CERTIFICATE));
    EXPECT_EQ(keys.remainingAnswers(), (std::vector<std::string> { "pin 99999999" }));
    EXPECT_EQ(keys.shown().size(), 1u);

    // Scans every logged call for the PIN text.
    for (const auto& line : keys.calls())
        EXPECT_EQ(line.find(kPin), std::string::npos) << "a PIN reached the call log: " << line;
}

TEST_F(ProviderModule, DeclinedDeletionChangesNothing)
{
    // Three ways of declining: cancel, an answer that is not a PIN, and an empty queue. All three
    // end as SCARD_W_CANCELLED_BY_USER and are logged as answer=cancel.
    const struct {
        const char* what;
        std::vector<std::string> answers;
    } cases[] = {
        { "cancel", { "cancel" } },
        { "an answer of another kind", { "ok" } },
        { "no answer left", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh key and empty logs, so the comparisons see only that case.
        keys.plug(3, keyWithCertificates());
        keys.clearLogs();
        keys.queueAnswers(c.answers);
        // The whole key file as text, so any change to the key, tries included, would show up.
        const std::string before = vkey::formatKeyFile(keys.read(3));

        EXPECT_EQ(deleteCertificate(devicePath("QT000003", "PLW-SM2-SIGN"), AT_SIGNATURE),
            DWORD(SCARD_W_CANCELLED_BY_USER));
        EXPECT_EQ(vkey::formatKeyFile(keys.read(3)), before);
        // A queued answer is consumed even when it is not a PIN.
        EXPECT_TRUE(keys.remainingAnswers().empty());
        EXPECT_EQ(keys.shown(),
            (std::vector<std::string> {
                "csp-pin\tslot=3\tcontainer=PLW-SM2-SIGN\tspec=2\tanswer=cancel" }));
    }
}

TEST_F(ProviderModule, WrongPinsCountDownTheTriesUntilTheKeyIsLocked)
{
    keys.plug(3, keyWithCertificates());
    const std::string path = slotPath(3, "PLW-RSA-1");
    // A wrong PIN costs one try and keeps the certificate. The right PIN that follows deletes it
    // and brings the tries back to 3.
    keys.queueAnswers({ "pin 00000000", std::string("pin ") + kPin });

    EXPECT_EQ(deleteCertificate(path, AT_SIGNATURE), DWORD(SCARD_W_WRONG_CHV));
    EXPECT_EQ(keys.read(3).tries, 2);
    EXPECT_FALSE(keys.read(3).containers[0].signature.certificate.empty());
    EXPECT_EQ(deleteCertificate(path, AT_SIGNATURE), 0u);
    EXPECT_EQ(keys.read(3).tries, 3) << "the right PIN restores the tries";

    // Three wrong PINs take the tries from 3 to 0. The fourth call meets a locked key and fails
    // with SCARD_W_CHV_BLOCKED without using the right PIN still queued.
    keys.queueAnswers({ "pin 1", "pin 2", "pin 3", std::string("pin ") + kPin });
    EXPECT_EQ(deleteCertificate(path, AT_KEYEXCHANGE), DWORD(SCARD_W_WRONG_CHV));
    EXPECT_EQ(deleteCertificate(path, AT_KEYEXCHANGE), DWORD(SCARD_W_WRONG_CHV));
    EXPECT_EQ(deleteCertificate(path, AT_KEYEXCHANGE), DWORD(SCARD_W_WRONG_CHV));
    EXPECT_EQ(keys.read(3).tries, 0);
    EXPECT_EQ(deleteCertificate(path, AT_KEYEXCHANGE), DWORD(SCARD_W_CHV_BLOCKED));
    EXPECT_EQ(keys.remainingAnswers().size(), 1u) << "a locked key asks for no PIN";
    EXPECT_FALSE(keys.read(3).containers[0].exchange.certificate.empty());
    // Five prompts in all: two from the first round and three wrong PINs, none for the locked key.
    EXPECT_EQ(keys.shown().size(), 5u);
}

TEST_F(ProviderModule, RejectsStaleForeignAndNullHandles)
{
    keys.plug(3, keyWithCertificates());
    // Two contexts on different containers of the same key, each holding one key handle, supply
    // the foreign handles below.
    HCRYPTPROV a = 0, b = 0;
    ASSERT_EQ(acquire(a, slotPath(3, "PLW-RSA-1")), 0u);
    ASSERT_EQ(acquire(b, slotPath(3, "PLW-SM2-SIGN")), 0u);
    HCRYPTKEY keyOfA = 0, keyOfB = 0;
    ASSERT_EQ(outcome(getUserKey(a, AT_KEYEXCHANGE, &keyOfA)), 0u);
    ASSERT_EQ(outcome(getUserKey(b, AT_SIGNATURE, &keyOfB)), 0u);
    BYTE buffer[4096];
    DWORD length = sizeof buffer;

    // A zero handle, a key handle passed as a context and a value never issued must each give
    // NTE_BAD_UID on every entry point that takes a context, even with a valid key argument.
    for (const HCRYPTPROV bad : { HCRYPTPROV(0), HCRYPTPROV(keyOfA), HCRYPTPROV(0xDEADBEEF) }) {
        SCOPED_TRACE(bad);
        HCRYPTKEY key = 0;
        EXPECT_EQ(outcome(getProvParam(bad, PP_NAME, buffer, &length, 0)), DWORD(NTE_BAD_UID));
        EXPECT_EQ(outcome(getUserKey(bad, AT_KEYEXCHANGE, &key)), DWORD(NTE_BAD_UID));
        EXPECT_EQ(outcome(getKeyParam(bad, keyOfA, KP_CERTIFICATE, buffer, &length, 0)),
            DWORD(NTE_BAD_UID));
        EXPECT_EQ(outcome(setKeyParam(bad, keyOfA, kDelete, nullptr, 0)), DWORD(NTE_BAD_UID));
        EXPECT_EQ(outcome(setProvParam(bad, PP_KEYEXCHANGE_PIN, nullptr, 0)), DWORD(NTE_BAD_UID));
        EXPECT_EQ(outcome(importKey(bad, buffer, 16, 0, 0, &key)), DWORD(NTE_BAD_UID));
        EXPECT_EQ(outcome(destroyKey(bad, keyOfA)), DWORD(NTE_BAD_UID));
        EXPECT_EQ(outcome(releaseContext(bad, 0)), DWORD(NTE_BAD_UID));
    }
    // With a valid context, a zero key, another context's key, a context handle and an unissued
    // value all give NTE_BAD_KEY: a key handle counts only for the context that got it.
    for (const HCRYPTKEY bad :
        { HCRYPTKEY(0), HCRYPTKEY(keyOfB), HCRYPTKEY(a), HCRYPTKEY(0xDEADBEEF) }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(
            outcome(getKeyParam(a, bad, KP_CERTIFICATE, buffer, &length, 0)), DWORD(NTE_BAD_KEY));
        EXPECT_EQ(
            outcome(exportKey(a, bad, 0, PUBLICKEYBLOB, 0, buffer, &length)), DWORD(NTE_BAD_KEY));
        EXPECT_EQ(outcome(setKeyParam(a, bad, kDelete, nullptr, 0)), DWORD(NTE_BAD_KEY));
        EXPECT_EQ(outcome(destroyKey(a, bad)), DWORD(NTE_BAD_KEY));
    }
    // Preset to 1, so the test shows that a refused import zeroes the output handle.
    HCRYPTKEY imported = 1;
    EXPECT_EQ(outcome(importKey(a, buffer, 16, 0, 0, &imported)), DWORD(NTE_NOT_SUPPORTED));
    EXPECT_EQ(imported, 0u);
    // A valid context refuses PP_KEYEXCHANGE_PIN with NTE_BAD_TYPE, so a PIN cannot be supplied as
    // a provider parameter.
    EXPECT_EQ(outcome(setProvParam(a, PP_KEYEXCHANGE_PIN, nullptr, 0)), DWORD(NTE_BAD_TYPE));

    // Stale handles: a destroyed key, a released context and the keys it still had.
    EXPECT_EQ(outcome(destroyKey(a, keyOfA)), 0u);
    // Once destroyed, a handle is refused both by a second destroy and by any other use.
    EXPECT_EQ(outcome(destroyKey(a, keyOfA)), DWORD(NTE_BAD_KEY));
    EXPECT_EQ(
        outcome(getKeyParam(a, keyOfA, KP_CERTIFICATE, buffer, &length, 0)), DWORD(NTE_BAD_KEY));
    EXPECT_EQ(outcome(releaseContext(a, 0)), 0u);
    // Releasing the same context twice fails the second time with NTE_BAD_UID.
    EXPECT_EQ(outcome(releaseContext(a, 0)), DWORD(NTE_BAD_UID));
    EXPECT_EQ(outcome(releaseContext(b, 0)), 0u);
    // keyOfB was never destroyed, yet releasing b made it unusable: calls now fail on the context
    // with NTE_BAD_UID.
    EXPECT_EQ(outcome(destroyKey(b, keyOfB)), DWORD(NTE_BAD_UID));
    EXPECT_EQ(
        outcome(getKeyParam(b, keyOfB, KP_CERTIFICATE, buffer, &length, 0)), DWORD(NTE_BAD_UID));
}

TEST_F(ProviderModule, AKeyPulledBetweenCallsIsMissingUntilPluggedAgain)
{
    keys.plug(3, keyWithCertificates());
    keys.queueAnswers({ std::string("pin ") + kPin });
    HCRYPTPROV context = 0, reader = 0;
    ASSERT_EQ(acquire(context, slotPath(3, "PLW-RSA-1")), 0u);
    // A verify context on the same slot shows that enumeration also sees the removal.
    ASSERT_EQ(acquire(reader, slotPath(3), CRYPT_VERIFYCONTEXT), 0u);
    HCRYPTKEY key = 0;
    ASSERT_EQ(outcome(getUserKey(context, AT_KEYEXCHANGE, &key)), 0u);

    // After the key is pulled, both handles stay valid, and calls that need the key fail with
    // SCARD_E_NO_SMARTCARD instead of a bad-handle error.
    keys.pull(3);
    BYTE buffer[4096];
    DWORD length = sizeof buffer;
    EXPECT_EQ(outcome(getKeyParam(context, key, KP_CERTIFICATE, buffer, &length, 0)),
        DWORD(SCARD_E_NO_SMARTCARD));
    EXPECT_EQ(outcome(exportKey(context, key, 0, PUBLICKEYBLOB, 0, buffer, &length)),
        DWORD(SCARD_E_NO_SMARTCARD));
    EXPECT_EQ(outcome(setKeyParam(context, key, kDelete, nullptr, 0)), DWORD(SCARD_E_NO_SMARTCARD));
    HCRYPTKEY other = 0;
    EXPECT_EQ(outcome(getUserKey(context, AT_SIGNATURE, &other)), DWORD(SCARD_E_NO_SMARTCARD));
    EXPECT_EQ(provText(reader, PP_ENUMCONTAINERS, CRYPT_FIRST),
        "error " + std::to_string(DWORD(SCARD_E_NO_SMARTCARD)));
    // The deletion failed before any prompt, so the queued PIN is still there.
    EXPECT_EQ(keys.remainingAnswers().size(), 1u);

    // Once a key is plugged into slot 3 again, the same handles work without a new acquire.
    keys.plug(3, keyWithCertificates());
    length = sizeof buffer;
    EXPECT_EQ(outcome(getKeyParam(context, key, KP_CERTIFICATE, buffer, &length, 0)), 0u);
    EXPECT_EQ(provText(reader, PP_ENUMCONTAINERS, CRYPT_FIRST), "PLW-RSA-1");
    EXPECT_EQ(outcome(destroyKey(context, key)), 0u);
    EXPECT_EQ(outcome(releaseContext(context, 0)), 0u);
    EXPECT_EQ(outcome(releaseContext(reader, 0)), 0u);
}

TEST_F(ProviderModule, LogsEveryCallAndFailsWithInjectedFaults)
{
    keys.plug(3, keyWithCertificates());
    EXPECT_EQ(
        readCertificate(slotPath(3, "PLW-SM2-SIGN"), AT_KEYEXCHANGE).error, DWORD(NTE_NO_KEY));
    EXPECT_EQ(readCertificate(slotPath(3, "PLW-SM2-SIGN"), AT_SIGNATURE).error, 0u);
    // One log line per entry point call: acquire logs path and flags, getUserKey its spec,
    // getKeyParam its parameter (26 is KP_CERTIFICATE), and a failure appends error in hex. After
    // the failed getUserKey there is no getKeyParam and no destroy, only the release.
    EXPECT_EQ(keys.calls(),
        (std::vector<std::string> {
            "CPAcquireContext path=\\\\.\\Korvanet QuillToken 3\\PLW-SM2-SIGN flags=0x00000000",
            "CPGetUserKey spec=1 error=0x8009000D",
            "CPReleaseContext",
            "CPAcquireContext path=\\\\.\\Korvanet QuillToken 3\\PLW-SM2-SIGN flags=0x00000000",
            "CPGetUserKey spec=2",
            "CPGetKeyParam param=26",
            "CPDestroyKey",
            "CPReleaseContext",
        }));

    keys.clearLogs();
    // Each fault line names an entry point and the error code it must fail with. The acquire fault
    // fires first, so the getKeyParam fault is not reached in this call.
    keys.setFaults("CPAcquireContext 0x80090020\nCPGetKeyParam 0x8010002F\n");
    HCRYPTPROV context = 0;
    // A faulted call is logged with its error, just as a real failure is.
    EXPECT_EQ(acquire(context, slotPath(3, "PLW-RSA-1")), 0x80090020u);
    EXPECT_EQ(keys.calls(),
        (std::vector<std::string> { "CPAcquireContext path=\\\\.\\Korvanet QuillToken 3\\PLW-RSA-1 "
                                    "flags=0x00000000 error=0x80090020" }));
    // The new fault text replaces the old one: acquire and getUserKey now succeed, and the read
    // fails with the injected code.
    keys.setFaults("CPGetKeyParam 0x8010002F\n");
    EXPECT_EQ(readCertificate(slotPath(3, "PLW-RSA-1"), AT_KEYEXCHANGE).error, 0x8010002Fu);
}

namespace {

// HKCU "Software\Korvanet\193Z7_PLW" "LangId" set for the scope of a test; afterwards
// the value, and the keys if the test made them, are as they were.
class ScopedLanguage {
public:
    // Records whether the parent key existed before anything is created, so the destructor removes
    // only keys this scope made. The old LangId is kept only if it was a REG_DWORD.
    explicit ScopedLanguage(DWORD language)
    {
        unique_hkey parent;
        // The read-only open only tests whether the parent exists; that handle closes when the
        // constructor ends.
        createdParent_
            = RegOpenKeyExW(HKEY_CURRENT_USER, kParent, 0, KEY_READ, parent.put()) != ERROR_SUCCESS;
        DWORD disposition = 0;
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
            nullptr, key_.put(), &disposition);
        // RegCreateKeyExW also creates a missing parent on the way, which is why the parent's
        // existence was checked separately beforehand.
        createdKey_ = disposition == REG_CREATED_NEW_KEY;
        DWORD size = sizeof saved_;
        DWORD type = 0;
        hadValue_ = RegQueryValueExW(key_.get(), L"LangId", nullptr, &type,
                        reinterpret_cast<BYTE*>(&saved_), &size)
                == ERROR_SUCCESS
            && type == REG_DWORD;
        RegSetValueExW(key_.get(), L"LangId", 0, REG_DWORD,
            reinterpret_cast<const BYTE*>(&language), sizeof language);
    }
    // Restores the old value, or deletes the one that was set. The child key is deleted before the
    // parent, because RegDeleteKeyW refuses a key that still has subkeys.
    ~ScopedLanguage()
    {
        if (hadValue_)
            RegSetValueExW(key_.get(), L"LangId", 0, REG_DWORD,
                reinterpret_cast<const BYTE*>(&saved_), sizeof saved_);
        else
            RegDeleteValueW(key_.get(), L"LangId");
        // The handle is closed before the key it refers to is deleted.
        key_.reset();
        if (createdKey_)
            RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
        if (createdParent_)
            RegDeleteKeyW(HKEY_CURRENT_USER, kParent);
    }

private:
    static constexpr const wchar_t* kParent = L"Software\\Korvanet";
    static constexpr const wchar_t* kKey = L"Software\\Korvanet\\193Z7_PLW";
    unique_hkey key_;
    DWORD saved_ = 0;
    bool hadValue_ = false;
    bool createdKey_ = false;
    bool createdParent_ = false;
};

std::wstring windowText(HWND window)
{
    // Longer titles are cut to 511 characters plus the zero.
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// A text of the provider's section in a language file beside the module.
std::wstring languageText(DWORD language, const wchar_t* key, const wchar_t* section = L"CSP")
{
    // Language files are looked for in a langs folder beside the running executable, named by
    // language id, for example langs\2052.ini.
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring file(module);
    file = file.substr(0, file.find_last_of(L'\\')) + L"\\langs\\" + std::to_wstring(language)
        + L".ini";
    wchar_t text[512] = {};
    // A missing file or key yields the empty default, which the tests check for with ASSERT_NE.
    GetPrivateProfileStringW(section, key, L"", text, 512, file.c_str());
    return text;
}

// What the user saw of the PIN dialog and did with it, from a second thread.
struct DialogDriver {
    std::wstring caption;
    std::wstring okText;
    bool okEnabledAfterTyping = false;
    bool found = false;
    // Declared last, so the constructor starts the thread only after the result fields it writes
    // are initialised.
    std::thread thread;

    // Waits for a dialog of `owner` thread; types `pin` and presses OK, or presses
    // Cancel when `pin` is null.
    DialogDriver(DWORD owner, const wchar_t* pin)
        : thread([this, owner, pin] { drive(owner, pin); })
    {
    }
    // Joins, so the thread never outlives the fields it writes; the tests join earlier so they can
    // read the results.
    ~DialogDriver()
    {
        if (thread.joinable())
            thread.join();
    }

    // #32770 is the system dialog class. The first visible dialog is stored, and returning FALSE
    // stops the enumeration.
    static BOOL CALLBACK takeDialog(HWND window, LPARAM out)
    {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::wstring(name) != L"#32770" || !IsWindowVisible(window))
            return TRUE;
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
    }

    // Looks only at the top-level windows of the owner thread, which is the thread blocked inside
    // the provider call.
    static HWND findDialog(DWORD owner)
    {
        HWND found = nullptr;
        EnumThreadWindows(owner, takeDialog, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // Polls every 20 ms for up to 20 s. The test thread is inside the provider's dialog meanwhile,
    // which is why this runs on its own thread.
    void drive(DWORD owner, const wchar_t* pin)
    {
        HWND dialog = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(dialog = findDialog(owner)) && std::chrono::steady_clock::now() < deadline)
            Sleep(20);
        // If no dialog appears, found stays false and the test's ASSERT reports it.
        if (!dialog)
            return;
        found = true;
        caption = windowText(dialog);
        okText = windowText(GetDlgItem(dialog, IDOK));
        if (!pin) {
            // Cancel is posted as a button click, the same WM_COMMAND that the button itself
            // sends.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        }
        HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
        // WM_SETTEXT on an edit control raises EN_CHANGE as typing does, so the dialog can react
        // before OK's state is read.
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(pin));
        okEnabledAfterTyping = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
            reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    }
};

} // namespace

TEST(ProviderTexts, ChinesePinPromptCallsThePinAsThePinPadDoes)
{
    // "口令", as the PIN pad's field says it.
    const std::wstring word = languageText(2052, L"PAD_PIN", L"PINPAD").substr(0, 2);
    ASSERT_EQ(word, L"口令");
    for (const wchar_t* key : { L"PIN_CAPTION", L"PIN_PROMPT" }) {
        const std::wstring text = languageText(2052, key);
        EXPECT_NE(text.find(word), std::wstring::npos) << vkey::narrow(text);
        EXPECT_EQ(text.find(L"PIN"), std::wstring::npos) << vkey::narrow(text);
    }
}

TEST_F(ProviderModule, RealPinDialogInTheUsersLanguage)
{
    keys.plug(3, keyWithCertificates());
    // Scripted answers must be off so that the provider shows its own dialog.
    ASSERT_FALSE(vkey::scriptedMode());
    ASSERT_NE(languageText(2052, L"PIN_CAPTION"), L"");
    // The two captions must differ, or the caption checks below could not tell the languages
    // apart.
    ASSERT_NE(languageText(2052, L"PIN_CAPTION"), languageText(1033, L"PIN_CAPTION"));

    {
        const ScopedLanguage chinese(2052);
        // The driver watches this thread's windows, because the dialog comes up on the thread
        // calling deleteCertificate.
        DialogDriver driver(GetCurrentThreadId(), L"11223344");
        EXPECT_EQ(deleteCertificate(slotPath(3, "PLW-RSA-1"), AT_SIGNATURE), 0u);
        // Joined before the results are read, since the driver writes them on its own thread.
        driver.thread.join();
        ASSERT_TRUE(driver.found);
        EXPECT_EQ(driver.caption, languageText(2052, L"PIN_CAPTION"));
        EXPECT_EQ(driver.okText, languageText(2052, L"PIN_OK"));
        EXPECT_TRUE(driver.okEnabledAfterTyping);
    }
    EXPECT_TRUE(keys.read(3).containers[0].signature.certificate.empty());
    EXPECT_FALSE(keys.read(3).containers[0].signature.publicKey.empty());

    {
        const ScopedLanguage withoutFile(1046); // no language file: US English
        DialogDriver driver(GetCurrentThreadId(), nullptr);
        EXPECT_EQ(deleteCertificate(slotPath(3, "PLW-RSA-1"), AT_KEYEXCHANGE),
            DWORD(SCARD_W_CANCELLED_BY_USER));
        driver.thread.join();
        ASSERT_TRUE(driver.found);
        EXPECT_EQ(driver.caption, languageText(1033, L"PIN_CAPTION"));
    }
    EXPECT_FALSE(keys.read(3).containers[0].exchange.certificate.empty());
    // Both dialog runs are logged like scripted answers: spec 2 answered with a PIN, spec 1
    // cancelled.
    EXPECT_EQ(keys.shown(),
        (std::vector<std::string> { "csp-pin\tslot=3\tcontainer=PLW-RSA-1\tspec=2\tanswer=pin",
            "csp-pin\tslot=3\tcontainer=PLW-RSA-1\tspec=1\tanswer=cancel" }));
}
