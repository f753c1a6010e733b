// The plug-in's entry point. The installer loads the plug-in for a call and frees it
// again, many times in one run; the statically linked C++ runtime would keep something
// of every load: the emergency pool for exceptions that libstdc++ allocates when the
// module loads (about 20 KiB), and the record (a thread handle and an event) that the
// threads library makes for the installer's thread. When the plug-in is freed (not when
// the installer ends, which takes everything back), the installer's thread leaves the
// module's runtime as a thread that ends does, and the pool goes. (The suite's other
// modules do the same in core/module_unload.h; the plug-in shares no code with them.)
#include <windows.h>

#include <cstddef>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres(); // libstdc++: frees the emergency exception pool
}
#endif

namespace {

void leaveRuntime(HINSTANCE module)
{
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

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr && instance)
        leaveRuntime(instance);
    return TRUE;
}
