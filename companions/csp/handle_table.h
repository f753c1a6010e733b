// The provider contexts and key handles the module has handed out. Handles are
// numbers that are never reused, so a stale, foreign or null handle is simply not
// found; every context and key is an object owned here and freed on release (a
// context's keys go with it). Safe to use from several threads.
#pragma once

#include "reader_path.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace z7::csp {

struct Context {
    ContainerPath path;
    bool verifyOnly = false;
    std::size_t nextContainer = 0; // enumeration position
};

struct KeyHandle {
    std::uintptr_t context = 0;
    std::uint32_t spec = 0;
};

class HandleTable {
public:
    std::uintptr_t addContext(Context context);
    // A copy of the context: operations never hold the table while they work.
    std::optional<Context> context(std::uintptr_t handle) const;
    bool setNextContainer(std::uintptr_t handle, std::size_t next);
    bool releaseContext(std::uintptr_t handle);

    // 0 when the context is gone.
    std::uintptr_t addKey(std::uintptr_t context, std::uint32_t spec);
    // The key only if it belongs to `context`.
    std::optional<KeyHandle> key(std::uintptr_t context, std::uintptr_t handle) const;
    bool destroyKey(std::uintptr_t context, std::uintptr_t handle);

    std::size_t contextCount() const;
    std::size_t keyCount() const;

private:
    std::uintptr_t newHandle();

    mutable std::mutex mutex_;
    std::uintptr_t last_ = 0x5A370000;
    std::map<std::uintptr_t, Context> contexts_;
    std::map<std::uintptr_t, KeyHandle> keys_;
};

} // namespace z7::csp
