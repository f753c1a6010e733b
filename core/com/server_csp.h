// The provider binding of a COM server. It is made on first use rather than while the
// module loads, and released when the module answers that it can be unloaded, so the
// provider module is never loaded or freed under the loader's lock (a static
// destructor at unload would free it there).
#pragma once

#include "csp_binding.h"

namespace z7::com {

CspBinding& serverCsp();
// Frees the binding; only when no object of the module lives (from DllCanUnloadNow).
void releaseServerCsp();

} // namespace z7::com
