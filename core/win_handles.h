// Owning types for Win32 resources: releasing a handle, module or key is a property
// of its type, so every path out of a function releases what it acquired.
#pragma once

#include <windows.h>

#include <utility>

namespace z7 {

// A handle owner parameterised by traits giving the handle type, its "none" value and
// its closer.
template <typename Traits> class unique_resource {
    using T = typename Traits::type;
    static T none() { return Traits::none(); }

public:
    unique_resource() = default;
    explicit unique_resource(T value)
        : value_(value)
    {
    }
    unique_resource(const unique_resource&) = delete;
    unique_resource& operator=(const unique_resource&) = delete;
    unique_resource(unique_resource&& other) noexcept
        : value_(other.release())
    {
    }
    unique_resource& operator=(unique_resource&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~unique_resource() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return value_ != none(); }
    T release() { return std::exchange(value_, none()); }
    void reset() { reset(none()); }
    void reset(T value)
    {
        T old = std::exchange(value_, value);
        if (old != none())
            Traits::close(old);
    }
    // For APIs that return the handle through an out-parameter.
    T* put()
    {
        reset();
        return &value_;
    }

private:
    T value_ = none();
};

namespace detail {
template <typename H, auto Close> struct NullTraits {
    using type = H;
    static H none() { return nullptr; }
    static void close(H h) { Close(h); }
};
template <auto Close> struct InvalidHandleTraits {
    using type = HANDLE;
    static HANDLE none() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { Close(h); }
};
} // namespace detail

using unique_handle = unique_resource<detail::NullTraits<HANDLE, ::CloseHandle>>;
using unique_file = unique_resource<detail::InvalidHandleTraits<::CloseHandle>>;
using unique_find = unique_resource<detail::InvalidHandleTraits<::FindClose>>;
using unique_hmodule = unique_resource<detail::NullTraits<HMODULE, ::FreeLibrary>>;
using unique_hkey = unique_resource<detail::NullTraits<HKEY, ::RegCloseKey>>;
using unique_change_notification
    = unique_resource<detail::InvalidHandleTraits<::FindCloseChangeNotification>>;

// Resolves an export as a typed function pointer; null when missing.
template <typename Fn> Fn procAddress(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace z7
