// Finds the key a container path names, reading its key file afresh.
#pragma once

#include "key_file.h"
#include "reader_path.h"

#include <cstdint>
#include <optional>

namespace z7::csp {

struct FoundKey {
    std::uint32_t slot = 0;
    vkey::VirtualKey key;
};

// The key in the path's slot, or the plugged key with the path's device name (the
// lowest slot when several share it); nothing when no such key is plugged.
std::optional<FoundKey> findKey(const ContainerPath& path);

} // namespace z7::csp
