// Cutting a text out of a file's content: the one-pass removal gives exactly what the
// plain algorithm gives (search from the start, remove the first occurrence, search again
// from the start until nothing is found), on chosen and on many generated inputs.

#include "text_removal.h"
#include "text_removal_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace plw {
namespace {

using test::removeByRestartingSearch;

std::string removeInOnePass(std::string content, const std::string& text)
{
    content.resize(removeAllOccurrences(content.data(), content.size(), text));
    return content;
}

// The content arriving in pieces of random sizes, as a file is read.
std::string removeInPieces(std::string content, const std::string& text, std::mt19937& random)
{
    TextRemover remover(content.data(), text);
    for (std::size_t available = 0; available < content.size();) {
        available = std::min(content.size(), available + 1 + random() % 8);
        remover.advance(available, false);
    }
    remover.advance(content.size(), true);
    content.resize(remover.kept());
    return content;
}

TEST(TextRemoval, RemovesPiecesThatJoinUp)
{
    const struct {
        const char* content;
        const char* text;
        const char* expected;
    } cases[] = {
        { "aabb", "ab", "" },
        { "xaabbx", "ab", "xx" },
        { "hello", "zz", "hello" },
        { "abc", "", "abc" },
        { "", "ab", "" },
        { "ababab", "aba", "bab" }, // the first occurrence goes first
        { "aaa", "aa", "a" },
        { "abcabcabc", "abc", "" },
        { "aabcbcx", "abc", "x" },
        { "127.0.0.1 host\r\n127.0.0.1 host", "\r\n127.0.0.1 host", "127.0.0.1 host" },
        { "a", "ab", "a" },
    };
    std::mt19937 random(1);
    for (const auto& c : cases) {
        EXPECT_EQ(removeInOnePass(c.content, c.text), c.expected) << c.content << " minus " << c.text;
        EXPECT_EQ(removeInPieces(c.content, c.text, random), c.expected) << c.content << " minus " << c.text;
        EXPECT_EQ(removeByRestartingSearch(c.content, c.text), c.expected) << c.content << " minus " << c.text;
    }
}

TEST(TextRemoval, ZeroBytesAreContent)
{
    const std::string content("a\0ab\0b", 6);
    EXPECT_EQ(removeInOnePass(content, "ab"), std::string("a\0\0b", 4));
    EXPECT_EQ(removeInOnePass(std::string("x\0\0y", 4), std::string("\0", 1)), "xy");
}

// Texts over small alphabets make overlapping, self-overlapping and nested pieces common.
TEST(TextRemoval, MatchesThePlainAlgorithmOnGeneratedInputs)
{
    std::mt19937 random(20240613);
    const std::string alphabets[] = { "ab", "abc", std::string("a\0", 2), "aab" };
    const std::string fixedTexts[] = { "ab", "aba", "aa", "abab", "aab", "abaab", "a", "ba", "aaaa" };
    int cases = 0;
    for (const auto& alphabet : alphabets) {
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        const auto randomText = [&](std::size_t length) {
            std::string s(length, '\0');
            for (auto& c : s)
                c = alphabet[pick(random)];
            return s;
        };
        for (int round = 0; round < 3000; ++round) {
            std::string text = round % 2 ? randomText(1 + random() % 6)
                                         : fixedTexts[random() % std::size(fixedTexts)];
            // Content built of the text's own pieces and noise, so that removals cascade.
            std::string content;
            const std::size_t parts = random() % 40;
            for (std::size_t i = 0; i < parts; ++i) {
                switch (random() % 4) {
                case 0:
                    content += text;
                    break;
                case 1:
                    content.insert(random() % (content.size() + 1), text);
                    break;
                case 2:
                    content += text.substr(0, random() % (text.size() + 1));
                    break;
                default:
                    content += randomText(random() % 4);
                }
            }
            const std::string expected = removeByRestartingSearch(content, text);
            ASSERT_EQ(removeInOnePass(content, text), expected) << "content [" << content << "] text [" << text << "]";
            ASSERT_EQ(removeInPieces(content, text, random), expected)
                << "in pieces: content [" << content << "] text [" << text << "]";
            ++cases;
        }
    }
    EXPECT_EQ(cases, 12000);
}

TEST(TextRemoval, LongTextsAndContent)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::string text(200 + random() % 59, 'a');
        for (auto& c : text)
            c = "xy"[random() % 2];
        std::string content;
        for (int i = 0; i < 200; ++i) {
            if (random() % 3 == 0)
                content.insert(random() % (content.size() + 1), text);
            else
                content += text.substr(random() % text.size());
        }
        const std::string expected = removeByRestartingSearch(content, text);
        ASSERT_EQ(removeInOnePass(content, text), expected) << round;
        ASSERT_EQ(removeInPieces(content, text, random), expected) << round;
    }
}

// Nested pieces, the worst case of the plain algorithm (which would not finish here),
// take one pass.
TEST(TextRemoval, DeeplyNestedPiecesInOnePass)
{
    const std::size_t depth = 4 << 20;
    std::string content(depth, 'a');
    content.append(depth, 'b');
    EXPECT_EQ(removeInOnePass(content, "ab"), "");
}

// Texts of 64 KiB and more: the search's shifts are as long as the text (a shift kept in
// 16 bits came out as 0 for a byte outside the text or at its start, and the search
// stood still at the end of the content).
TEST(TextRemoval, TextsOf64KiBAndLonger)
{
    for (const std::size_t length : { std::size_t { 65536 }, std::size_t { 65537 } }) {
        const std::string text = "b" + std::string(length - 1, 'a');
        for (const char fill : { 'c', 'b' }) {
            const std::string content(length + 5, fill);
            EXPECT_EQ(removeInOnePass(content, text), content) << length << fill;
        }
        EXPECT_EQ(removeInOnePass("c" + text + "c", text), "cc") << length;
    }
}

} // namespace
} // namespace plw
