// The lines of the stand-ins' state files: injected faults and the answer queue.
#include "state_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using z7::vkey::faultOfList;
using z7::vkey::queueHead;

namespace {

// A fault's result is a 32-bit number in decimal or 0x hex; a line with anything else
// injects nothing (it used to inject 0, a success without the export's work), and a
// decimal with a leading zero is still decimal.
TEST(FaultLines, InjectTheNumberTheLineWrites)
{
    struct Case {
        const char* faults;
        std::optional<std::uint32_t> result;
    };
    const Case cases[] = {
        { "QuillT_Login 0xE011000F\n", 0xE011000F },
        { "QuillT_Login 0Xe011000f", 0xE011000F },
        { "QuillT_Login 3758161921\r\n", 3758161921u },
        { "QuillT_Login 0", 0 },
        { "QuillT_Login 010", 10 },
        { "QuillT_Login  0x5 \r", 5 },
        { "QuillT_Login 4294967295", 0xFFFFFFFF },
        { "QuillT_GetSlotList 1\nQuillT_Login 7\nQuillT_Login 8\n", 7 },
        { "QuillT_Login E011000F", std::nullopt },
        { "QuillT_Login oops", std::nullopt },
        { "QuillT_Login ", std::nullopt },
        { "QuillT_Login 0x", std::nullopt },
        { "QuillT_Login -1", std::nullopt },
        { "QuillT_Login 4294967296", std::nullopt },
        { "QuillT_Login 0x100000000", std::nullopt },
        { "QuillT_Login 12 34", std::nullopt },
        { "QuillT_Login 0xE011000F # locked", std::nullopt },
        { "QuillT_Login oops\nQuillT_Login 0x10", 0x10 },
        { "QuillT_LoginEx 5\nQuillT_Login", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(faultOfList(c.faults, "QuillT_Login"), c.result) << c.faults;
}

TEST(AnswerQueue, TakesTheFirstLineWithoutItsEnd)
{
    struct Case {
        const char* queue;
        const char* answer;
        std::size_t rest;
    };
    const Case cases[] = {
        { "pin 1234\ncancel\n", "pin 1234", 9 },
        { "pin 1234\r\ncancel", "pin 1234", 10 },
        { "confirm", "confirm", 7 },
        { "\n\n", "", 1 },
        { "\r\n", "", 2 },
        { "label a\r\r\n", "label a\r", 10 },
    };
    for (const Case& c : cases) {
        const auto head = queueHead(c.queue);
        EXPECT_EQ(head.answer, c.answer) << c.queue;
        EXPECT_EQ(head.rest, c.rest) << c.queue;
    }
}

} // namespace
