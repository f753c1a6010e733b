// The suite's modules that hosts load and free again and again (the COM servers a host
// frees while unused, the installer plug-in the installer loads per call, the companion
// libraries the suite binds per operation) keep nothing of a load: after many loads,
// each with a call into the module, the process holds no more handles and no more
// private memory than before.
#include "process_probe.h"
#include "win_handles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using z7::perf::measureProcess;

constexpr int kCycles = 60;
// Far below one load's loss without the fix (the exception pool alone is 20 KiB in a
// 32-bit module, 72 KiB in a 64-bit one), far above the heap's own noise.
constexpr long long kPrivateSlack = 256 * 1024;

struct Module {
    const wchar_t* name;
    // Something each load does with the module; null: nothing.
    std::function<void(HMODULE)> use;
};

template <typename Fn> Fn entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void slotList(HMODULE module)
{
    using Fn = std::uint32_t(WINAPI*)(std::uint32_t, std::uint32_t*, std::uint32_t*);
    if (auto f = entry<Fn>(module, "QuillT_GetSlotList")) {
        std::uint32_t slots[10] = {};
        std::uint32_t count = 10;
        f(1, slots, &count);
    }
}

void keyTable(HMODULE module)
{
    using Fn = const void*(WINAPI*)(std::uint32_t);
    if (auto f = entry<Fn>(module, "Pinpad_GetKeyInfo"))
        f(2);
}

const Module kModules[] = {
#if defined(_WIN64)
    { L"plw_qmxusbkey.dll",
        [](HMODULE m) {
            if (auto f = entry<HRESULT(WINAPI*)()>(m, "DllCanUnloadNow"))
                f();
        } },
    { L"plw_qmxmanage.dll",
        [](HMODULE m) {
            if (auto f = entry<HRESULT(WINAPI*)()>(m, "DllCanUnloadNow"))
                f();
        } },
#else
    { L"Plugin_PLW.dll",
        [](HMODULE m) {
            using Fn = void(__cdecl*)(HWND, int, wchar_t*, void*, void*);
            if (auto f = entry<Fn>(m, "IsSupport64"))
                f(nullptr, 1024, nullptr, nullptr, nullptr);
        } },
#endif
    { L"Z7Token_PLW.dll", slotList },
    { L"Z7Pinpad_PLW.dll", keyTable },
    { L"Z7CSP_PLW.dll", nullptr },
};

std::wstring besideThisProgram(const wchar_t* name)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n < MAX_PATH ? n : 0);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

void loadAndFree(const Module& module, int times)
{
    const std::wstring path = besideThisProgram(module.name);
    for (int i = 0; i < times; ++i) {
        z7::unique_hmodule loaded(LoadLibraryW(path.c_str()));
        ASSERT_TRUE(loaded) << "cannot load " << testing::PrintToString(std::wstring(module.name));
        if (module.use)
            module.use(loaded.get());
    }
}

// The lowest free slot of thread-local storage.
DWORD lowestFreeSlot()
{
    const DWORD slot = TlsAlloc();
    TlsFree(slot);
    return slot;
}

TEST(ModuleUnload, ManyLoadsKeepNothing)
{
    for (const Module& module : kModules) {
        const std::string name = testing::PrintToString(std::wstring(module.name));
        loadAndFree(module, 3);
        const auto before = measureProcess(GetCurrentProcessId());
        const DWORD slotBefore = lowestFreeSlot();
        loadAndFree(module, kCycles);
        const auto after = measureProcess(GetCurrentProcessId());
        ASSERT_TRUE(before.ok && after.ok);
        EXPECT_LE(after.handles, before.handles) << name;
        EXPECT_LT(after.privateBytes - before.privateBytes, kPrivateSlack) << name;
#if defined(_WIN64)
        // A 32-bit module's runtime takes a slot of its own at every load when it registers
        // its unwinding tables, and cannot be made to give it back.
        EXPECT_EQ(lowestFreeSlot(), slotBefore) << name;
#else
        (void)slotBefore;
#endif
    }
}

} // namespace
