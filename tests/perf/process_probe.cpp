/*
 * Measures a process's handle count and private bytes, preferring the system's own counters and
 * falling back when they fail or answer 0. The fallback for handles counts the entries owned by
 * the pid in the system handle list from NtQuerySystemInformation. The fallback for private bytes
 * sums the committed private regions that VirtualQueryEx reports. The same handle list gives
 * handleValues, and describeHandle asks NtQueryObject about a handle value in the calling process.
 */
#include "process_probe.h"

#include "win_handles.h"

#include <psapi.h>

#include <algorithm>
#include <vector>

namespace z7::perf {
namespace {

// The system's handle list (NtQuerySystemInformation, class 16), as ntdll fills it.
constexpr ULONG kSystemHandleInformation = 16;
// The status the query returns when the buffer is too small; the loop below grows the buffer and
// asks again.
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

struct SystemHandleEntry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct SystemHandleInformation {
    ULONG count;
    // Declared with a single entry, but the buffer holds `count` entries one after another.
    SystemHandleEntry handles[1];
};
using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

// The system's handle list; empty when it cannot be had.
std::vector<unsigned char> systemHandleList()
{
    const auto query = reinterpret_cast<NtQuerySystemInformationFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return {};
    // Starts at 64 KiB. After each too-small answer the buffer becomes the larger of twice its
    // size and needed + 4096, for example 65536 becoming 131072. It repeats because the list can
    // grow between calls.
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(
            kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        if (status != 0)
            return {};
        return buffer;
    }
}

// Handles of `pid` in the system's handle list; -1 when the list cannot be had.
long long handlesInSystemList(DWORD pid)
{
    const std::vector<unsigned char> buffer = systemHandleList();
    if (buffer.empty())
        return -1;
    // Each entry's ownerPid is compared with the wanted pid; handlesInSystemList and handleValues
    // both read entries this way.
    const auto* info = reinterpret_cast<const SystemHandleInformation*>(buffer.data());
    long long count = 0;
    for (ULONG i = 0; i < info->count; ++i)
        if (info->handles[i].ownerPid == pid)
            ++count;
    return count;
}

// Bytes of committed private memory of `process`, region by region.
long long committedPrivate(HANDLE process)
{
    long long total = 0;
    const unsigned char* address = nullptr;
    MEMORY_BASIC_INFORMATION region {};
    // Walks from address 0, one region after another, until VirtualQueryEx stops answering past
    // the last region. The next <= address check stops a wrap-around from looping forever.
    while (VirtualQueryEx(process, address, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += static_cast<long long>(region.RegionSize);
        const unsigned char* next
            = static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    return total;
}

// What NtQueryObject answers for the kinds 1 (name) and 2 (type): a counted string first.
struct CountedText {
    USHORT length;
    USHORT maximum;
    PWSTR text;
};
using NtQueryObjectFn = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

std::wstring objectText(HANDLE handle, ULONG kind)
{
    const auto query = reinterpret_cast<NtQueryObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    alignas(8) unsigned char buffer[4096] = {};
    ULONG needed = 0;
    // Any non-zero status, a too-small buffer included, gives empty text.
    if (!query || query(handle, kind, buffer, sizeof buffer - sizeof(wchar_t), &needed) != 0)
        return {};
    const auto* text = reinterpret_cast<const CountedText*>(buffer);
    // length counts bytes, so 12 bytes become 6 characters.
    return text->text ? std::wstring(text->text, text->length / sizeof(wchar_t)) : std::wstring();
}

} // namespace

std::vector<unsigned> handleValues(DWORD pid)
{
    std::vector<unsigned> values;
    const std::vector<unsigned char> buffer = systemHandleList();
    if (buffer.empty())
        return values;
    const auto* info = reinterpret_cast<const SystemHandleInformation*>(buffer.data());
    for (ULONG i = 0; i < info->count; ++i)
        if (info->handles[i].ownerPid == pid)
            values.push_back(info->handles[i].value);
    std::sort(values.begin(), values.end());
    return values;
}

std::wstring describeHandle(unsigned value)
{
    // The value is taken as a handle of the calling process, so it describes only this process's
    // own handles.
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value));
    // Kind 2 gives the type and kind 1 the name, joined by a space; either can be empty.
    return objectText(handle, 2) + L" " + objectText(handle, 1);
}

ProcessFigures measureProcess(DWORD pid)
{
    ProcessFigures figures;
    unique_handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process)
        return figures;
    figures.ok = true;

    DWORD handles = 0;
    // A count of 0 is treated as no answer and sends the count to the system handle list.
    if (GetProcessHandleCount(process.get(), &handles) && handles > 0) {
        figures.handles = handles;
        figures.handleSource = "GetProcessHandleCount";
    } else {
        // This gives -1 when the list cannot be had, which makes ok false below.
        figures.handles = handlesInSystemList(pid);
        figures.handleSource = "system handle list";
    }

    PROCESS_MEMORY_COUNTERS_EX counters {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(
            process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters)
        && counters.PrivateUsage > 0) {
        figures.privateBytes = static_cast<long long>(counters.PrivateUsage);
        figures.privateSource = "PrivateUsage";
    } else {
        figures.privateBytes = committedPrivate(process.get());
        figures.privateSource = "committed private regions";
    }
    // ok is true only when the handle count is at least 0 and the private bytes are above 0, so a
    // region walk that finds 0 bytes also fails.
    figures.ok = figures.handles >= 0 && figures.privateBytes > 0;
    return figures;
}

} // namespace z7::perf
