// The provider module's own instance (its dialog template) and folder (its language files).
#pragma once

#include <windows.h>

#include <string>

namespace z7::csp {

HINSTANCE moduleInstance();
std::wstring moduleFolder();

} // namespace z7::csp
