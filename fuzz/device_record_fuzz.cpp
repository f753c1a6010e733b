// A key's device information record comes from the key: its text fields (device name,
// label, serial) are read within their widths in both layouts, the label is prepared
// for editing and padded back as 32 bytes, and the lines that record what a dialog
// showed keep one field per value.
#include "device_record.h"
#include "fuzz_check.h"
#include "pad_strings.h"
#include "page_texts.h"
#include "record_text.h"
#include "scripted_answers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

namespace dr = z7::device_record;

std::string checkedText(const std::uint8_t* record, std::size_t at, std::size_t width)
{
    const std::string text = dr::readText(record, at, width);
    Z7_FUZZ_CHECK(text.size() <= width);
    Z7_FUZZ_CHECK(text.find('\0') == std::string::npos);
    Z7_FUZZ_CHECK(std::memcmp(text.data(), record + at, text.size()) == 0);
    return text;
}

std::size_t tabs(const std::string& line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t record[400] = {};
    std::memcpy(record, data, std::min(size, sizeof record));

    checkedText(record, dr::full::kDeviceName, dr::kDeviceNameLength);
    checkedText(record, dr::tool::kDeviceName, dr::kDeviceNameLength);
    const std::string serial = checkedText(record, dr::full::kSerial, dr::kSerialLength);
    const std::string label = checkedText(record, dr::full::kLabel, dr::kLabelLength);

    // The tool shows the label without its padding.
    const std::wstring wide(label.begin(), label.end());
    const std::wstring shown = z7::tool::trimTrailingSpace(wide);
    Z7_FUZZ_CHECK(wide.compare(0, shown.size(), shown) == 0);
    Z7_FUZZ_CHECK(wide.find_first_not_of(L" \t\r\n\v\f", shown.size()) == std::wstring::npos);

    // The label to edit is the label up to its trailing blanks; what the pad library hands
    // back is padded with blanks to 32 bytes again.
    z7::tool::LabelRecord edit = z7::tool::labelForEdit(record + dr::full::kLabel);
    const std::string editing(edit.data(), strnlen(edit.data(), edit.size()));
    Z7_FUZZ_CHECK(std::all_of(edit.begin() + z7::tool::kLabelBytes, edit.end(), [](char c) { return c == 0; }));
    Z7_FUZZ_CHECK(label.compare(0, editing.size(), editing) == 0);
    Z7_FUZZ_CHECK(label.find_first_not_of(' ', editing.size()) == std::string::npos);

    const std::string answer = size > sizeof record
        ? std::string(reinterpret_cast<const char*>(data) + sizeof record, size - sizeof record)
        : editing;
    const std::string edited = z7::pinpad::truncateUtf8(answer, z7::pinpad::kLabelBytes);
    std::memset(edit.data(), 0, edit.size());
    std::memcpy(edit.data(), edited.data(), edited.size());
    z7::tool::padLabel(edit);
    Z7_FUZZ_CHECK(std::memchr(edit.data(), 0, z7::tool::kLabelBytes) == nullptr);
    Z7_FUZZ_CHECK(std::all_of(edit.begin() + z7::tool::kLabelBytes, edit.end(), [](char c) { return c == 0; }));

    // One field per value in shown.log, one line per dialog.
    const std::wstring capacity = z7::tool::capacityText(
        dr::read32(record, dr::full::kMemory1), dr::read32(record, dr::full::kMemory2));
    const std::string info = z7::pinpad::infoLine(label, serial,
        std::string(capacity.begin(), capacity.end()), std::to_string(record[dr::full::kCount]));
    Z7_FUZZ_CHECK(tabs(info) == 4 && info.find_first_of("\r\n") == std::string::npos);
    const std::string changed = z7::pinpad::labelLine(editing, edited, 0);
    Z7_FUZZ_CHECK(tabs(changed) == 3 && changed.find_first_of("\r\n") == std::string::npos);
    return 0;
}
