// The container list the provider binding fills: records of a zero byte, a length byte
// n and n bytes of the container name as the provider returned it (its terminating zero
// included), up to the list's total length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace z7 {

inline constexpr std::size_t kContainerRecordHeader = 2;
inline constexpr std::size_t kMaxContainerNameBytes = 255; // name and its terminating zero

// Sizes of the container list: the tool gives 4096 bytes, the web control 2048.
inline constexpr std::size_t kToolContainerListSize = 4096;
inline constexpr std::size_t kWebContainerListSize = 2048;

enum class AppendResult {
    Appended,
    NameTooLong, // the length byte cannot hold the name: this record is left out
    Full, // the record does not fit in the rest of the list
};

// Appends one record to a list of `capacity` bytes holding `length` bytes; nothing is
// written unless the result is Appended.
AppendResult appendContainerRecord(std::uint8_t* list, std::size_t capacity, std::size_t& length,
    const std::uint8_t* name, std::size_t nameBytes);

// The container names of a list, in order. A record that runs past the total length
// ends the walk; a name ends at its first zero byte.
std::vector<std::string> containerNames(const std::uint8_t* list, std::size_t length);

// "\\.\Korvanet QuillToken <slot>\" and "\\.\Korvanet <device name>\".
std::string slotReaderPath(std::uint32_t slot);
std::string deviceReaderPath(const std::string& deviceName);

} // namespace z7
