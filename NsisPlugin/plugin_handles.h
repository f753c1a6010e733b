// Owning types for the Win32 resources the plug-in acquires, so that every path out of an
// export releases them.
#pragma once

#include <windows.h>

#include <utility>

namespace plw {

template <typename Traits> class unique_resource {
    using T = typename Traits::type;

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
    explicit operator bool() const { return value_ != Traits::none(); }
    T release() { return std::exchange(value_, Traits::none()); }
    void reset(T value = Traits::none())
    {
        T old = std::exchange(value_, value);
        if (old != Traits::none())
            Traits::close(old);
    }
    // For APIs that return the resource through an out-parameter.
    T* put()
    {
        reset();
        return &value_;
    }

private:
    T value_ = Traits::none();
};

namespace detail {
template <typename H, auto Close> struct NullTraits {
    using type = H;
    static H none() { return nullptr; }
    static void close(H h) { Close(h); }
};
struct FileTraits {
    using type = HANDLE;
    static HANDLE none() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::CloseHandle(h); }
};
} // namespace detail

using unique_handle = unique_resource<detail::NullTraits<HANDLE, ::CloseHandle>>;
using unique_file = unique_resource<detail::FileTraits>;
using unique_hkey = unique_resource<detail::NullTraits<HKEY, ::RegCloseKey>>;
using unique_hmodule = unique_resource<detail::NullTraits<HMODULE, ::FreeLibrary>>;
using unique_sid = unique_resource<detail::NullTraits<PSID, ::FreeSid>>;
// A COM interface pointer the plug-in holds for one call.
namespace detail {
inline void releaseUnknown(IUnknown* object) { object->Release(); }
} // namespace detail
template <typename I>
using unique_com = unique_resource<detail::NullTraits<I*, detail::releaseUnknown>>;
// Memory the system allocated for us with LocalAlloc (SetEntriesInAcl).
template <typename T> using unique_local = unique_resource<detail::NullTraits<T, ::LocalFree>>;

// Resolves an export as a typed function pointer; null when missing.
template <typename Fn> Fn procAddress(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace plw
