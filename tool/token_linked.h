// The tool links the token library through its import table: a missing library stops
// the program from starting. These are its five functions as the tool calls them.
#pragma once

#include "token_library.h"

namespace z7::tool {

// The linked functions (QuillT_InitToken is not linked: the tool never formats a key).
const TokenFunctions& linkedToken();

} // namespace z7::tool
