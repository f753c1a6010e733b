// Registration of the certificates held on the key into the current user's stores,
// each linked to the key's provider, its device-form container path and its key pair.
#pragma once

#include "csp_binding.h"

#include <cstdint>
#include <string>

namespace z7::web {

// The control lists a key's containers into 2048 bytes.
inline constexpr std::size_t kControlContainerListSize = 2048;

// Every container of the key in `slot`, exchange pair before signature pair: a
// certificate that can be read and decoded goes to "MY", or to "PLWBankSM2" when its
// public key is 64 or 65 bytes long. Anything that fails only skips that certificate.
void registerKeyCertificates(CspBinding& csp, std::uint32_t slot, const std::string& deviceName);

} // namespace z7::web
