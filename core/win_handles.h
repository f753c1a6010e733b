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
// A GDI object of our own (font, brush, pen, bitmap), deleted with DeleteObject.
template <typename H> using unique_gdi = unique_resource<detail::NullTraits<H, ::DeleteObject>>;
// Memory the system allocated for us with LocalAlloc (CommandLineToArgvW, FormatMessage).
template <typename T> using unique_local = unique_resource<detail::NullTraits<T, ::LocalFree>>;

// A window's device context (GetDC), released to that window.
class window_dc {
public:
    explicit window_dc(HWND window)
        : window_(window)
        , dc_(::GetDC(window))
    {
    }
    ~window_dc()
    {
        if (dc_)
            ::ReleaseDC(window_, dc_);
    }
    window_dc(const window_dc&) = delete;
    window_dc& operator=(const window_dc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A painting pass (BeginPaint/EndPaint) of one window.
class paint_scope {
public:
    explicit paint_scope(HWND window)
        : window_(window)
        , dc_(::BeginPaint(window, &paint_))
    {
    }
    ~paint_scope() { ::EndPaint(window_, &paint_); }
    paint_scope(const paint_scope&) = delete;
    paint_scope& operator=(const paint_scope&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_ {};
    HDC dc_;
};

// An object selected into a device context, the previous one selected back at the end.
class selected_object {
public:
    selected_object(HDC dc, HGDIOBJ object)
        : dc_(dc)
        , previous_(::SelectObject(dc, object))
    {
    }
    ~selected_object()
    {
        if (previous_)
            ::SelectObject(dc_, previous_);
    }
    selected_object(const selected_object&) = delete;
    selected_object& operator=(const selected_object&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Resolves an export as a typed function pointer; null when missing.
template <typename Fn> Fn procAddress(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace z7
