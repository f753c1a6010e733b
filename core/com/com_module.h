// The module-wide state of an in-process COM server: its instance handle and path, and
// the count of live objects, class factories and server locks that decides whether the
// module may be unloaded. Nothing here loads or frees anything while the loader's lock
// is held: DllMain only records the instance.
#pragma once

#include <windows.h>

#include <string>

namespace z7::com {

// Called from DllMain on DLL_PROCESS_ATTACH; does nothing else.
void setModuleInstance(HINSTANCE instance);
HINSTANCE moduleInstance();
// The module's full path; empty when it cannot be read.
std::wstring modulePath();

// One count for every live object, class factory and LockServer(TRUE).
void lockModule();
void unlockModule();
long moduleLocks();

// S_OK when nothing holds the module, else S_FALSE.
HRESULT canUnloadNow();

// Holds the module for the lifetime of the owner (objects and class factories).
class ModuleLock {
public:
    ModuleLock() { lockModule(); }
    ~ModuleLock() { unlockModule(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
};

} // namespace z7::com
