/*
 * Writes and reads the records of a container list and builds the reader paths that the provider
 * is opened on.
 */
#include "container_list.h"

#include <cstring>

namespace z7 {

AppendResult appendContainerRecord(std::uint8_t* list, std::size_t capacity, std::size_t& length,
    const std::uint8_t* name, std::size_t nameBytes)
{
    // The name is checked before space, so an overlong name reports NameTooLong even when the list
    // is full.
    if (nameBytes > kMaxContainerNameBytes)
        return AppendResult::NameTooLong;
    // `length > capacity` is tested first so `capacity - length` cannot wrap. With capacity 10,
    // length 6 and a 3-byte name, 4 < 5 gives Full.
    if (!list || length > capacity || capacity - length < kContainerRecordHeader + nameBytes)
        return AppendResult::Full;
    list[length] = 0;
    list[length + 1] = static_cast<std::uint8_t>(nameBytes);
    if (nameBytes)
        std::memcpy(list + length + kContainerRecordHeader, name, nameBytes);
    length += kContainerRecordHeader + nameBytes;
    return AppendResult::Appended;
}

std::vector<std::string> containerNames(const std::uint8_t* list, std::size_t length)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    while (list && at + kContainerRecordHeader <= length) {
        const std::size_t n = list[at + 1];
        if (at + kContainerRecordHeader + n > length)
            break;
        const auto* begin = reinterpret_cast<const char*>(list + at + kContainerRecordHeader);
        // strnlen drops the name's terminating zero.
        names.emplace_back(begin, strnlen(begin, n));
        at += kContainerRecordHeader + n;
    }
    return names;
}

std::string slotReaderPath(std::uint32_t slot)
{
    return "\\\\.\\Korvanet QuillToken " + std::to_string(slot) + "\\";
}

std::string deviceReaderPath(const std::string& deviceName)
{
    return "\\\\.\\Korvanet " + deviceName + "\\";
}

} // namespace z7
