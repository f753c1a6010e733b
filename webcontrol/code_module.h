// The module that holds the running code (the control's DLL, or a test program that
// links the window components), where its dialog templates are.
#pragma once

#include <windows.h>

namespace z7::web {

HINSTANCE codeModule();

} // namespace z7::web
