// Owners for COM interface pointers, BSTRs and task-allocated memory.
#pragma once

#include <objbase.h>
#include <oleauto.h>

#include <utility>

namespace z7 {

// Holds one COM reference: each copy adds a reference, a move transfers it, and destruction or
// reset releases it once.
template <typename T> class com_ptr {
public:
    com_ptr() = default;
    com_ptr(const com_ptr& other)
        : p_(other.p_)
    {
        if (p_)
            p_->AddRef();
    }
    // The source is left null, so its destructor releases nothing.
    com_ptr(com_ptr&& other) noexcept
        : p_(std::exchange(other.p_, nullptr))
    {
    }
    // Takes its argument by value, so one operator serves copy and move; the old pointer ends up
    // in `other` and is released when `other` is destroyed, which also makes self-assignment
    // harmless.
    com_ptr& operator=(com_ptr other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ~com_ptr() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset()
    {
        // The member is cleared before Release runs, so it is already null if Release re-enters
        // this object.
        if (auto* old = std::exchange(p_, nullptr))
            old->Release();
    }
    // For APIs that hand out a new reference through an out-parameter.
    T** put()
    {
        // Releasing the held reference first keeps the callee's overwrite of the slot from leaking
        // it.
        reset();
        return &p_;
    }
    // Returns an empty pointer when this one is empty or the interface is not supported.
    template <typename U> com_ptr<U> query() const
    {
        com_ptr<U> out;
        if (p_)
            p_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out.put()));
        return out;
    }

private:
    T* p_ = nullptr;
};

class unique_bstr {
public:
    unique_bstr() = default;
    explicit unique_bstr(const wchar_t* text)
        : s_(SysAllocString(text))
    {
    }
    unique_bstr(const unique_bstr&) = delete;
    unique_bstr& operator=(const unique_bstr&) = delete;
    unique_bstr(unique_bstr&& other) noexcept
        : s_(other.release())
    {
    }
    unique_bstr& operator=(unique_bstr&& other) noexcept
    {
        // Without the self-check, release() would empty the string before it is freed and stored
        // back.
        if (this != &other)
            SysFreeString(std::exchange(s_, other.release()));
        return *this;
    }
    ~unique_bstr() { SysFreeString(s_); }
    BSTR get() const { return s_; }
    BSTR release() { return std::exchange(s_, nullptr); }
    BSTR* put()
    {
        // Freeing first keeps the callee's new BSTR from leaking the old one.
        SysFreeString(std::exchange(s_, nullptr));
        return &s_;
    }

private:
    BSTR s_ = nullptr;
};

template <typename T> class unique_cotaskmem {
public:
    unique_cotaskmem() = default;
    unique_cotaskmem(const unique_cotaskmem&) = delete;
    unique_cotaskmem& operator=(const unique_cotaskmem&) = delete;
    // No move is provided, so each owner frees only the block its own put() received.
    ~unique_cotaskmem() { CoTaskMemFree(p_); }
    T* get() const { return p_; }
    T** put()
    {
        CoTaskMemFree(std::exchange(p_, nullptr));
        return &p_;
    }

private:
    T* p_ = nullptr;
};

} // namespace z7
