// The key folder shared by processes: the token library in two processes writing one
// key while a third polls the folder as the device monitor does.
#include "child_process.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <regex>

using namespace z7;

// Two writer processes each give slot 1's label 300 new values while this loop keeps reading the
// same key folder. A read fails if the folder lists anything other than exactly slot 1, or if the
// key does not load. A label outside the expected set must never appear.
TEST(KeyStore, TwoWritingProcessesAndAPollingReaderNeverCollide)
{
    test::VirtualKeys keys;
    auto key = test::VirtualKeys::makeKey("PLW0000000000001", "QT000001");
    key.label = "start";
    keys.plug(1, key);

    test::ChildProcess first(L"store_writer.exe", L"1 300 A", true);
    test::ChildProcess second(L"store_writer.exe", L"1 300 B", true);
    ASSERT_TRUE(first.started() && second.started());

    // These are the only labels a writer can leave: the starting label, or a writer's prefix
    // followed by its round number. Any other text, such as a mix of two writes, is kept in
    // strange.
    const std::regex whole("start|A[0-9]+|B[0-9]+");
    int reads = 0, failedReads = 0;
    std::string strange;
    const ULONGLONG deadline = GetTickCount64() + 120000;
    while ((!first.wait(0) || !second.wait(0)) && GetTickCount64() < deadline) {
        const auto slots = vkey::presentSlots();
        const auto read = vkey::loadKey(1);
        ++reads;
        if (slots != std::vector<std::uint32_t> { 1 } || !read)
            ++failedReads;
        else if (!std::regex_match(read->label, whole))
            strange = read->label;
    }
    EXPECT_EQ(first.wait(0), 0u) << first.output();
    EXPECT_EQ(second.wait(0), 0u) << second.output();
    EXPECT_EQ(failedReads, 0) << "of " << reads << " reads";
    EXPECT_EQ(strange, "") << "a label no writer wrote";
    const std::string last = keys.read(1).label;
    // Each writer's rounds run from 0 to 299, so the file must end with one writer's final label.
    EXPECT_TRUE(last == "A299" || last == "B299") << last;
}
