/*
 * Keeps two maps, one from handle number to provider context and one to key handle, under a single
 * mutex, with both numbered from one shared counter so no live context and key share a number.
 * Each public method holds the mutex for its whole body, and newHandle relies on its caller
 * already holding it. Releasing a context erases its keys in the same locked step, and key lookups
 * and deletions also check that the key belongs to the given context.
 */
#include "handle_table.h"

namespace z7::csp {

std::uintptr_t HandleTable::newHandle()
{
    // Steps past 0, which addKey returns as its failure value, and past any number still live in
    // either map, for example after the counter wraps around.
    do
        ++last_;
    while (last_ == 0 || contexts_.count(last_) || keys_.count(last_));
    return last_;
}

std::uintptr_t HandleTable::addContext(Context context)
{
    std::lock_guard lock(mutex_);
    const std::uintptr_t handle = newHandle();
    contexts_.emplace(handle, std::move(context));
    return handle;
}

std::optional<Context> HandleTable::context(std::uintptr_t handle) const
{
    std::lock_guard lock(mutex_);
    const auto it = contexts_.find(handle);
    if (it == contexts_.end())
        return std::nullopt;
    // Returns a copy, so the caller works without the lock held and later setNextContainer calls
    // do not reach the copy.
    return it->second;
}

bool HandleTable::setNextContainer(std::uintptr_t handle, std::size_t next)
{
    std::lock_guard lock(mutex_);
    const auto it = contexts_.find(handle);
    if (it == contexts_.end())
        return false;
    it->second.nextContainer = next;
    return true;
}

bool HandleTable::releaseContext(std::uintptr_t handle)
{
    std::lock_guard lock(mutex_);
    if (!contexts_.erase(handle))
        return false;
    // Drops every key owned by this context, so none of them stays in keyCount or can be found
    // through key() under the old context number.
    std::erase_if(keys_, [&](const auto& entry) { return entry.second.context == handle; });
    return true;
}

std::uintptr_t HandleTable::addKey(std::uintptr_t context, std::uint32_t spec)
{
    std::lock_guard lock(mutex_);
    // A key is only made for a live context; 0 is safe as the failure value because newHandle
    // skips it.
    if (!contexts_.count(context))
        return 0;
    const std::uintptr_t handle = newHandle();
    keys_.emplace(handle, KeyHandle { context, spec });
    return handle;
}

std::optional<KeyHandle> HandleTable::key(std::uintptr_t context, std::uintptr_t handle) const
{
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(handle);
    // A real key handle asked for under another context reads as not found, the same as an unknown
    // handle.
    if (it == keys_.end() || it->second.context != context)
        return std::nullopt;
    return it->second;
}

bool HandleTable::destroyKey(std::uintptr_t context, std::uintptr_t handle)
{
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(handle);
    if (it == keys_.end() || it->second.context != context)
        return false;
    keys_.erase(it);
    return true;
}

std::size_t HandleTable::contextCount() const
{
    std::lock_guard lock(mutex_);
    return contexts_.size();
}

std::size_t HandleTable::keyCount() const
{
    std::lock_guard lock(mutex_);
    return keys_.size();
}

} // namespace z7::csp
