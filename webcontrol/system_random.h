// Random bytes from the system's cryptographic generator, for the soft keyboard's
// arrangements.
#pragma once

#include <cstddef>

namespace z7::web {

// Fills `size` bytes; false when the generator fails (nothing is promised about `out`).
bool systemRandomBytes(void* out, std::size_t size);

} // namespace z7::web
