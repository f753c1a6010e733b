// The provider module's own instance (its dialog template).
#pragma once

#include <windows.h>


namespace z7::csp {

HINSTANCE moduleInstance();

} // namespace z7::csp
