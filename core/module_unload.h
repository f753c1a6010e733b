// What the statically linked C++ runtime of a DLL keeps and does not give back when a
// host frees the module: the emergency pool for exceptions that libstdc++ allocates when
// the module loads (about 72 KiB in a 64-bit module, 20 KiB in a 32-bit one), and the
// record (a thread handle and an event) that the threads library makes for a thread
// the first time the module's code asks about it. Both would be lost at every unload of
// a module that a host loads again and again: a COM server that the host frees while
// unused, a library bound per operation. The module's DllMain calls this with its own
// arguments; when the module is being freed (not when the process ends, which takes
// everything back), the unloading thread leaves the module's runtime as a thread that
// ends does, and the pool goes.
#pragma once

#include <windows.h>

#include <cstddef>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres(); // libstdc++: frees the emergency exception pool
}
#endif

namespace z7 {

inline void releaseRuntimeOnUnload(HINSTANCE module, DWORD reason, void* reserved)
{
    if (reason != DLL_PROCESS_DETACH || reserved != nullptr || !module)
        return;
    // The module's thread callbacks, told that this thread detaches.
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory
        = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (directory.VirtualAddress != 0) {
        const auto* tls
            = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + directory.VirtualAddress);
        for (auto* callback = reinterpret_cast<PIMAGE_TLS_CALLBACK*>(tls->AddressOfCallBacks);
             callback && *callback; ++callback)
            (*callback)(module, DLL_THREAD_DETACH, nullptr);
    }
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
}

} // namespace z7
