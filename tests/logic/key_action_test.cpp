// The key action lines of the scripted answer queue.
#include "key_action.h"

#include <gtest/gtest.h>

using z7::vkey::KeyAction;
using z7::vkey::keyActionOfLine;

namespace {

// Each case gives the kind, slot and file that the line parses to. "plug key 2" with no file
// yields "pulled2.key", and a file name may hold spaces, as in "spare key.txt". 0x0FFFFFFF is
// accepted, while 268435456 is refused in the next test.
TEST(KeyActionLines, NameTheSlotAndTheKeyFile)
{
    struct Case {
        const char* line;
        KeyAction::Kind kind;
        std::uint32_t slot;
        const char* file;
    };
    const Case cases[] = {
        { "pull key 1", KeyAction::Kind::Pull, 1, "" },
        { "pull key 268435455", KeyAction::Kind::Pull, 0x0FFFFFFF, "" },
        { "plug key 2", KeyAction::Kind::Plug, 2, "pulled2.key" },
        { "plug key 0 spare key.txt", KeyAction::Kind::Plug, 0, "spare key.txt" },
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure inside the loop with the line under test.
        SCOPED_TRACE(c.line);
        const auto action = keyActionOfLine(c.line);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->kind, c.kind);
        EXPECT_EQ(action->slot, c.slot);
        EXPECT_EQ(action->file, c.file);
    }
}

// Anything else is an answer, not an action: a PIN never moves a key.
TEST(KeyActionLines, OtherLinesAreNoActions)
{
    // Refused lines include: missing or non-numeric slots, negative or too-large slots, doubled
    // spaces, a capital letter, a file after pull, trailing spaces, and file names holding "..", a
    // backslash, a drive colon, a slash or a tab.
    for (const char* line : { "", "pin 52525252", "pull key", "pull key ", "pull key x",
             "pull key -1", "pull key 268435456", "pull key 99999999999", "pull  key 1",
             "Pull key 1", "pull key 1 spare.key", "plug key 1 ", "plug key 1 ..",
             "plug key 1 ..\\slot1.key", "plug key 1 C:spare.key", "plug key 1 a/b.key",
             "plug key 1 tab\there", "plug key 1x" }) {
        EXPECT_FALSE(keyActionOfLine(line)) << line;
    }
}

} // namespace
