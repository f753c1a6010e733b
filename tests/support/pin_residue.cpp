/*
 * Counts how often a masked PIN appears unmasked in this process's readable memory, as single
 * bytes or as UTF-16 units. Each region is read through a private copy buffer in 1 MiB chunks.
 * LeavingPad loads the pad library from the leaving folder beside the running program and reaches
 * its script and inspection exports by name. Each accessor answers empty, null or -1 when the
 * library or an export is absent.
 */
#include "pin_residue.h"

#include "token_abi.h"

#include <windows.h>

#include <algorithm>

namespace z7::test {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Counts the masked PIN, unmasked, in `bytes` at the first `starts` positions: as single
// bytes and as UTF-16 units.
std::size_t countIn(const std::uint8_t* bytes, std::size_t size, std::size_t starts,
    const std::uint8_t* masked, std::size_t length)
{
    std::size_t found = 0;
    for (std::size_t i = 0; i < starts && i + length <= size; ++i) {
        // The comparison works in masked form: each memory byte is masked and compared with the
        // masked PIN, so this code never builds the plain PIN.
        if ((bytes[i] ^ kPinMask) != masked[0])
            continue;
        std::size_t j = 1;
        while (j < length && (bytes[i + j] ^ kPinMask) == masked[j])
            ++j;
        found += j == length;
        // The UTF-16 form needs 2 × length bytes from i; a 4-digit PIN needs 8 bytes, with every
        // odd byte 0.
        if (i + 2 * length > size)
            continue;
        j = 0;
        while (
            j < length && (bytes[i + 2 * j] ^ kPinMask) == masked[j] && bytes[i + 2 * j + 1] == 0)
            ++j;
        found += j == length;
    }
    return found;
}

bool searched(const MEMORY_BASIC_INFORMATION& info)
{
    // Only committed pages are searched; guard and no-access pages are skipped.
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)))
        return false;
    constexpr DWORD writable
        = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    constexpr DWORD readable = writable | PAGE_READONLY | PAGE_EXECUTE_READ;
    // Read-only module and mapped memory holds constants (a test's masked PINs among
    // them), never a PIN that was entered.
    return info.Type == MEM_PRIVATE ? (info.Protect & readable) != 0
                                    : (info.Protect & writable) != 0;
}

using ScriptFn = void(Z7_CALL*)(const LeavingPadRun* runs, std::uint32_t count);
using BlocksFn = std::uint32_t(Z7_CALL*)(void** blocks, std::uint32_t capacity);
using DialogsFn = std::int32_t(Z7_CALL*)();
using MessageFn = std::int32_t(Z7_CALL*)(std::uint32_t index, wchar_t* text, std::uint32_t size);

template <typename Fn> Fn exported(void* module, const char* name)
{
    return module ? reinterpret_cast<Fn>(
               reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)))
                  : nullptr;
}

} // namespace

std::size_t occurrencesInMemory(const std::uint8_t* masked, std::size_t length)
{
    if (length == 0)
        return 0;
    // The copy buffer is skipped: it holds what was read.
    const std::size_t overlap = 2 * length;
    // The buffer is kChunk + 2 × length bytes. Its own region is skipped below, so the bytes
    // copied into it are not counted a second time.
    auto* copy = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, kChunk + overlap, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!copy)
        return 0;
    std::size_t found = 0;
    MEMORY_BASIC_INFORMATION info {};
    for (auto* at = static_cast<std::uint8_t*>(nullptr);
         VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<std::uint8_t*>(info.BaseAddress) + info.RegionSize) {
        if (!searched(info) || info.AllocationBase == copy)
            continue;
        const auto* base = static_cast<const std::uint8_t*>(info.BaseAddress);
        // Example: with a PIN of length 4 the overlap is 8, and each read takes up to 1 MiB + 7
        // bytes. That is just enough for a UTF-16 PIN starting at the chunk's last byte.
        for (std::size_t offset = 0; offset < info.RegionSize; offset += kChunk) {
            // Each chunk with the bytes that follow it, so that no PIN is cut in two; only
            // the PINs that start in the chunk itself are counted here.
            const std::size_t want
                = std::min<std::size_t>(kChunk + overlap - 1, info.RegionSize - offset);
            SIZE_T got = 0;
            // A chunk that cannot be read is skipped, and the region's remaining chunks are still
            // tried.
            if (!ReadProcessMemory(GetCurrentProcess(), base + offset, copy, want, &got))
                continue;
            // Only starts below kChunk are counted, so a PIN lying in the overlap is counted once,
            // by the next chunk.
            found += countIn(copy, got, std::min<std::size_t>(got, kChunk), masked, length);
        }
    }
    // Wiped before release, since the buffer may hold PIN bytes read from memory.
    SecureZeroMemory(copy, kChunk + overlap);
    VirtualFree(copy, 0, MEM_RELEASE);
    return found;
}

std::wstring LeavingPad::path()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    // The trailing backslash is kept, so the leaving subfolder is appended directly.
    folder.erase(folder.find_last_of(L'\\') + 1);
    return folder + L"leaving\\Z7Pinpad_PLW.dll";
}

// If the load fails, module_ stays null and every accessor answers its empty value.
LeavingPad::LeavingPad()
    : module_(LoadLibraryW(path().c_str()))
{
}

LeavingPad::~LeavingPad()
{
    if (module_)
        FreeLibrary(static_cast<HMODULE>(module_));
}

void LeavingPad::script(const std::vector<LeavingPadRun>& runs)
{
    if (auto fn = exported<ScriptFn>(module_, "LeavingPad_Script"))
        fn(runs.data(), static_cast<std::uint32_t>(runs.size()));
}

std::vector<void*> LeavingPad::blocks() const
{
    // Room for 64 pointers, then resized to the number the library wrote, or to 0 without the
    // export.
    std::vector<void*> out(64);
    const auto fn = exported<BlocksFn>(module_, "LeavingPad_Blocks");
    out.resize(fn ? fn(out.data(), static_cast<std::uint32_t>(out.size())) : 0);
    return out;
}

void* const volatile* LeavingPad::lastBlock() const
{
    static void* const none = nullptr;
    const auto address = module_ ? reinterpret_cast<void* const volatile*>(
                             GetProcAddress(static_cast<HMODULE>(module_), "LeavingPad_LastBlock"))
                                 : nullptr;
    // Points at the library's exported variable, read through volatile so each read sees the
    // library's latest store; without it, at a static null.
    return address ? address : &none;
}

int LeavingPad::dialogs() const
{
    const auto fn = exported<DialogsFn>(module_, "LeavingPad_Dialogs");
    // -1 tells a missing library or export apart from zero dialogs.
    return fn ? fn() : -1;
}

std::vector<std::wstring> LeavingPad::messages() const
{
    std::vector<std::wstring> out;
    const auto fn = exported<MessageFn>(module_, "LeavingPad_Message");
    wchar_t text[512];
    // Asks for messages by index until the library answers 0; each one is copied at up to 511
    // characters.
    for (std::uint32_t i = 0; fn && fn(i, text, 512); ++i)
        out.emplace_back(text);
    return out;
}

} // namespace z7::test
