// Four-part version texts: the parse rules the installer scripts rely on, and the order
// of two versions.

#include "four_part_version.h"

#include <gtest/gtest.h>

namespace plw {
namespace {

TEST(FourPartVersion, ParsesDotsCommasBlanksAndLetters)
{
    const struct {
        const char* text;
        FourPartVersion expected;
    } cases[] = {
        { "1.2.3.4", { 1, 2, 3, 4 } },
        { "1,2,3,4", { 1, 2, 3, 4 } },
        { "2, 0, 1, 5", { 2, 0, 1, 5 } }, // as version resources write it
        { " 2", { 2, 0, 0, 0 } },
        { "1a", { 10, 0, 0, 0 } },
        { "1.2", { 1, 2, 0, 0 } },
        { "", { 0, 0, 0, 0 } },
        { "10.20.300.4000", { 10, 20, 300, 4000 } },
        { "1.2.3.4.5", { 1, 2, 3, 405 } }, // the fourth field is the rest, its "." a position
        { "1..3", { 1, 0, 3, 0 } },
        { "4294967295.0.0.1", { 4294967295u, 0, 0, 1 } },
        { "4294967296", { 0, 0, 0, 0 } }, // wraps modulo 2^32
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseFourPartVersion(c.text), c.expected) << c.text;
    // The text ends at its first zero byte.
    EXPECT_EQ(parseFourPartVersion(std::string_view("1.2\0.3.4", 8)), (FourPartVersion { 1, 2, 0, 0 }));
}

TEST(FourPartVersion, ComparesMostSignificantFieldFirst)
{
    const struct {
        const char* reference;
        const char* candidate;
        VersionOrder expected;
    } cases[] = {
        { "2.0.1.5", "2.0.1.5", VersionOrder::Equal },
        { "2.0.1.5", "2,0,1,5", VersionOrder::Equal },
        { "2.0.0.5", "3.0.0.1", VersionOrder::Higher }, // a later release with a smaller build
        { "3.0.0.1", "2.0.0.5", VersionOrder::Lower },
        { "2.0.1.5", "2.0.1.6", VersionOrder::Higher },
        { "2.0.1.5", "2.0.1.4", VersionOrder::Lower },
        { "1.9.9.9", "2.0.0.0", VersionOrder::Higher },
        { "1.10.0.0", "1.9.99.99", VersionOrder::Lower },
        { "0.0.0.0", "0.0.0.1", VersionOrder::Higher },
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareVersions(parseFourPartVersion(c.reference), parseFourPartVersion(c.candidate)),
            c.expected)
            << c.reference << " against " << c.candidate;
}

} // namespace
} // namespace plw
