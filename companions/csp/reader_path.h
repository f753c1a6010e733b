// Container paths the provider accepts: a reader path followed directly by a
// container name, the reader named either by slot or by the key's device name:
//
//   \\.\Korvanet QuillToken <slot>\<container>    slot in decimal
//   \\.\Korvanet <device>\<container>             device name of the key file
//
// The slot form wins whenever the text after "Korvanet " is "QuillToken ", decimal
// digits and a backslash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z7::csp {

struct ContainerPath {
    enum class Reader { Slot, Device };
    Reader reader = Reader::Slot;
    std::uint32_t slot = 0; // Reader::Slot
    std::string device; // Reader::Device
    std::string container; // may be empty
};

// nullopt for a malformed path (wrong prefix, no reader end, an over-long device or
// container name, a slot number out of range).
std::optional<ContainerPath> parseContainerPath(std::string_view path);

// Device names compare exactly, except that trailing blanks (record padding) are ignored.
bool sameDeviceName(std::string_view a, std::string_view b);

} // namespace z7::csp
