/*
 * Gives the module's own instance from the image base symbol the linker provides.
 */
#include "module_folder.h"


extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace z7::csp {

HINSTANCE moduleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

} // namespace z7::csp
