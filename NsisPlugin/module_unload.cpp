// The plug-in's entry point. The installer loads the plug-in for a call and frees it
// again, many times in one run: every unload gives back what the statically linked C++
// runtime kept of the load (the plug-in takes only this header of the suite's core).
#include "../core/module_unload.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    z7::releaseRuntimeOnUnload(instance, reason, reserved);
    return TRUE;
}
