// Wiping of secrets: PIN bytes are erased in place as soon as they are no longer needed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace z7 {

// Overwrites `size` bytes with zeros through a volatile pointer, so the store is not elided.
inline void secureWipe(void* data, std::size_t size)
{
    auto* p = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

// A fixed-capacity byte buffer for a PIN, wiped when it goes out of scope.
template <std::size_t Capacity> class SecretBytes {
public:
    SecretBytes() = default;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { wipe(); }

    // Copies `length` bytes; refuses (and stays empty) when they do not fit.
    bool assign(const void* bytes, std::size_t length)
    {
        wipe();
        if (length > Capacity || (length && !bytes))
            return false;
        for (std::size_t i = 0; i < length; ++i)
            data_[i] = static_cast<const std::uint8_t*>(bytes)[i];
        length_ = length;
        return true;
    }
    void wipe()
    {
        secureWipe(data_, sizeof data_);
        length_ = 0;
    }

    const std::uint8_t* data() const { return data_; }
    std::uint8_t* data() { return data_; }
    std::size_t size() const { return length_; }
    static constexpr std::size_t capacity() { return Capacity; }

private:
    std::uint8_t data_[Capacity] = {};
    std::size_t length_ = 0;
};

} // namespace z7
