// Carries out a z7vkey command on the key folder (Z7VKEY_DIR or the stand-ins' default).
#pragma once

#include "vkey_command.h"

#include <string>

namespace z7::vkeytool {

// Runs the command, printing what it reports; the reason when it failed, else empty.
std::string runCommand(const Command& command);

} // namespace z7::vkeytool
