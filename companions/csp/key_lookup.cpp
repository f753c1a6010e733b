/*
 * Resolves a container path to a key by slot or by device name, loading the key file through
 * vkey::loadKey on each call; in the device case a slot whose file fails to load is skipped.
 */
#include "key_lookup.h"

#include "vkey_store.h"

namespace z7::csp {

std::optional<FoundKey> findKey(const ContainerPath& path)
{
    if (path.reader == ContainerPath::Reader::Slot) {
        auto key = vkey::loadKey(path.slot);
        if (!key)
            return std::nullopt;
        return FoundKey { path.slot, std::move(*key) };
    }
    for (const std::uint32_t slot : vkey::presentSlots()) {
        auto key = vkey::loadKey(slot);
        if (key && sameDeviceName(key->device, path.device))
            return FoundKey { slot, std::move(*key) };
    }
    return std::nullopt;
}

} // namespace z7::csp
