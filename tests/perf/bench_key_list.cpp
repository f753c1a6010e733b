// Benchmark: the tool's rebuild of its key list (CQuillTokenList::rebuild) against the
// bare companion calls that rebuild makes (the same token and provider calls, in the
// same order, without the tool's own work), side by side in each round, on 10 keys of 8
// containers with 2 key pairs each.
//
//   z7_bench_key_list.exe <fixture folder> [rounds]

#include "csp_binding.h"
#include "perf_support.h"
#include "token_linked.h"
#include "token_list.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

using namespace z7;

// Slots 1 to 10 are plugged, so a full listing holds 10 × 8 × 2 = 160 key pairs.
constexpr std::uint32_t kKeys = 10;
constexpr std::size_t kContainers = 8;

// The provider's entry points, straight from the module the tool's binding loaded.
struct BareProvider {
    CPAcquireContext_fn acquire = nullptr;
    CPGetProvParam_fn getProvParam = nullptr;
    CPReleaseContext_fn release = nullptr;
    CPGetUserKey_fn getUserKey = nullptr;
    CPExportKey_fn exportKey = nullptr;
    CPGetKeyParam_fn getKeyParam = nullptr;
    CPDestroyKey_fn destroyKey = nullptr;
    // Passed to every acquire call; only the provider type is set.
    VTableProvStruc table {};

    bool bind()
    {
        // GetModuleHandleW only finds a module already loaded, so this must run after the tool's
        // binding has loaded the provider; main calls it only once processCsp() reports bound.
        HMODULE m = GetModuleHandleW(kCspModuleName);
        if (!m)
            return false;
        acquire = procAddress<CPAcquireContext_fn>(m, "CPAcquireContext");
        getProvParam = procAddress<CPGetProvParam_fn>(m, "CPGetProvParam");
        release = procAddress<CPReleaseContext_fn>(m, "CPReleaseContext");
        getUserKey = procAddress<CPGetUserKey_fn>(m, "CPGetUserKey");
        exportKey = procAddress<CPExportKey_fn>(m, "CPExportKey");
        getKeyParam = procAddress<CPGetKeyParam_fn>(m, "CPGetKeyParam");
        destroyKey = procAddress<CPDestroyKey_fn>(m, "CPDestroyKey");
        table.dwProvType = PROV_RSA_FULL;
        // Fails if any of the seven entry points is missing.
        return acquire && getProvParam && release && getUserKey && exportKey && getKeyParam
            && destroyKey;
    }

    // One key pair operation: context, key, the call, then both released.
    template <typename Call> bool onKey(const std::string& path, DWORD spec, Call call)
    {
        // Acquires a fresh context for the container path on each call, so every key operation
        // pays for its own acquire and release; it fails if the acquire or key lookup fails or the
        // call returns false, and the key is destroyed before its context is released.
        HCRYPTPROV context = 0;
        if (!acquire(&context, path.c_str(), 0, &table))
            return false;
        HCRYPTKEY key = 0;
        bool ok = false;
        if (getUserKey(context, spec, &key)) {
            ok = call(context, key);
            destroyKey(context, key);
        }
        release(context, 0);
        return ok;
    }
};

// The calls of one rebuild, made directly; returns the number of key pairs found.
std::size_t bareRebuild(BareProvider& csp)
{
    const TokenFunctions& token = tool::linkedToken();
    std::uint32_t slots[token::kMaxSlots] = {};
    // In and out: the capacity going in, the number of slots found coming out; the loop is bounded
    // by kMaxSlots as well in case the count returned is larger.
    std::uint32_t count = token::kMaxSlots;
    if (token.getSlotList(token::kSlotsPresent, slots, &count) != token::kOk)
        return 0;
    std::size_t pairs = 0;
    for (std::uint32_t i = 0; i < count && i < token::kMaxSlots; ++i) {
        std::uint8_t record[token::kToolRecordSize] = {};
        // A slot whose device info cannot be read is skipped entirely, including the refresh at
        // the end of the loop.
        if (token.getDeviceInfo(slots[i], token::kMaskTool, record) != token::kOk)
            continue;
        // The reader path ends with the slot number and a backslash, so a container name can be
        // appended directly to give a container path.
        const std::string reader = "\\\\.\\Korvanet QuillToken " + std::to_string(slots[i]) + "\\";
        std::vector<std::string> names;
        HCRYPTPROV context = 0;
        // A verify-context acquire is used only to enumerate container names; if it fails, the
        // slot yields no pairs but is still refreshed.
        if (csp.acquire(&context, reader.c_str(), kVerifyContext, &csp.table)) {
            // The first call passes kEnumFirst and later ones 0 to continue the enumeration; it
            // ends when getProvParam fails.
            for (DWORD flags = kEnumFirst;; flags = 0) {
                BYTE name[256];
                // Reset on each pass because getProvParam overwrites it with the length returned.
                DWORD size = sizeof name;
                if (!csp.getProvParam(context, kEnumContainers, name, &size, flags))
                    break;
                names.emplace_back(reinterpret_cast<const char*>(name));
            }
            csp.release(context, 0);
        }
        for (const std::string& name : names) {
            const std::string path = reader + name;
            // Each container is tried for both key specs; a pair counts only when its public key
            // exports, and the certificate read that follows is made but its result does not
            // affect the count.
            for (DWORD spec : { 1u, 2u }) {
                BYTE blob[kPublicKeyBufferSize];
                DWORD blobLength = sizeof blob;
                if (!csp.onKey(path, spec, [&](HCRYPTPROV c, HCRYPTKEY k) {
                        return csp.exportKey(c, k, 0, kPublicKeyBlob, 0, blob, &blobLength) != 0;
                    }))
                    continue;
                BYTE certificate[kCertificateBufferSize];
                DWORD certificateLength = sizeof certificate;
                csp.onKey(path, spec, [&](HCRYPTPROV c, HCRYPTKEY k) {
                    return csp.getKeyParam(
                               c, k, kKeyCertificate, certificate, &certificateLength, 0)
                        != 0;
                });
                ++pairs;
            }
        }
        // The refresh flag is combined into the slot number itself.
        token.manTokenParam(slots[i] | token::kRefreshSlotFlag, token::kParamRefresh, nullptr);
    }
    return pairs;
}

std::size_t listedPairs(const tool::CQuillTokenList& list)
{
    std::size_t pairs = 0;
    // Sums the key pairs of every listed item, to be checked against the bare count.
    for (const auto& item : list.items())
        pairs += item->keyPairs().size();
    return pairs;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: z7_bench_key_list <fixture folder> [rounds]\n");
        return 2;
    }
    // 21 rounds by default; a round count of 0 or one that does not parse is raised to 1.
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 21;
    const auto certificates = perf::readBenchCertificates(argv[1], 16);
    if (certificates.empty()) {
        std::fprintf(stderr, "z7_bench_key_list: bench certificates missing\n");
        return 1;
    }
    perf::KeyFolder keys;
    // Slot 3, for example, gets the serial "PLWBENCH00000003" and the device "QTB00003".
    for (std::uint32_t slot = 1; slot <= kKeys; ++slot) {
        char serial[24], device[24];
        std::snprintf(serial, sizeof serial, "PLWBENCH%08u", slot);
        std::snprintf(device, sizeof device, "QTB%05u", slot);
        if (!keys.plug(slot, perf::benchKey(serial, device, kContainers, certificates))) {
            std::fprintf(stderr, "z7_bench_key_list: cannot plug key %u\n", slot);
            return 1;
        }
    }

    tool::CQuillTokenList list(tool::linkedToken(), processCsp());
    BareProvider bare;
    // Short-circuit order matters: the bare binding is tried only once the tool's binding reports
    // the provider loaded.
    if (!processCsp().bound() || !bare.bind()) {
        std::fprintf(stderr, "z7_bench_key_list: provider module not bound\n");
        return 1;
    }
    // Warm-up, and both sides must see the same key pairs.
    list.rebuild();
    const std::size_t expected = kKeys * kContainers * 2;
    // Runs the bare calls once too, so both sides are warmed and both must find all 160 pairs
    // before any timing.
    if (list.count() != kKeys || listedPairs(list) != expected || bareRebuild(bare) != expected) {
        std::fprintf(stderr, "z7_bench_key_list: the keys were not listed whole\n");
        return 1;
    }

    std::vector<double> toolTimes, bareTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        double toolMs = 0, bareMs = 0;
        for (int side = 0; side < 2; ++side) {
            // Even rounds time the tool first and odd rounds the bare calls first, so neither side
            // always runs second after the other has warmed the caches.
            const bool toolFirst = round % 2 == 0;
            const double start = perf::nowMilliseconds();
            if ((side == 0) == toolFirst) {
                list.rebuild();
                toolMs = perf::nowMilliseconds() - start;
            } else {
                bareRebuild(bare);
                bareMs = perf::nowMilliseconds() - start;
            }
        }
        toolTimes.push_back(toolMs);
        bareTimes.push_back(bareMs);
        // A ratio above 1 means the tool's rebuild took longer than the bare calls in that round.
        ratios.push_back(toolMs / bareMs);
    }
    const auto t = perf::spread(toolTimes), b = perf::spread(bareTimes), r = perf::spread(ratios);
    std::printf("key list rebuild, %u keys x %u containers x 2 key pairs, %d rounds\n", kKeys,
        static_cast<unsigned>(kContainers), rounds);
    std::printf(
        "  tool rebuild    median %8.1f ms  (min %8.1f, max %8.1f)\n", t.median, t.min, t.max);
    std::printf(
        "  bare calls      median %8.1f ms  (min %8.1f, max %8.1f)\n", b.median, b.min, b.max);
    // The RATIO line gives median, minimum and maximum of the per-round ratios, in that order.
    std::printf("RATIO key-list %.3f %.3f %.3f\n", r.median, r.min, r.max);
    return 0;
}
