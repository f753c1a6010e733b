/*
 * Checks how token results become the control's numeric codes and messages for PIN change, pad
 * initialisation, direct initialisation and login. The PIN change mapper takes a callback that
 * reads the remaining tries, and it calls that callback only for a wrong-PIN result.
 */
#include "result_codes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace z7;

namespace {
// A null message reads as empty text, so a success and an empty message compare alike.
std::string text(const KeyOutcome& o) { return o.message ? o.message : ""; }
} // namespace

TEST(ResultCodes, PinChangeResults)
{
    struct Case {
        TokenResult result;
        std::optional<std::uint8_t> triesLeft; // nullopt: the read fails
        std::int32_t code;
        std::string message;
    } cases[] = {
        { 0, 0, 0, "" },
        { token::kUserCancelled, 0, -100, "The operation canceled." },
        { token::kTimeout, 0, -105, "An internal consistency timer has expired." },
        { 0xE0110013, 3, -203, "The Pin verifed error" },
        { 0xE0110011, 1, -201, "The Pin verifed error" },
        { 0xE0110010, 0, -221, "The UsbKey is locked" },
        { 0xE011001E, 0, -221, "The UsbKey is locked" }, // the count read from the key decides
        { 0xE0110013, std::nullopt, -300, "Other error" }, // unread is not locked
        { 0xE0110010, std::nullopt, -300, "Other error" },
        { 0xE011001F, 5, -300, "Other error" },
        { token::kNotAvailable, 0, -300, "Other error" },
        { 0xE011000E, 0, -300, "Other error" },
    };
    // For a wrong PIN, the code is -200 minus the tries left (3 gives -203, 1 gives -201). Zero
    // tries means locked (-221), and a failed read gives -300.
    for (const auto& c : cases) {
        bool asked = false;
        // The lambda records that it ran, so the test can check when the mapper reads the tries.
        const auto outcome = mapPinChangeResult(c.result, [&] {
            asked = true;
            return c.triesLeft;
        });
        EXPECT_EQ(outcome.code, c.code) << std::hex << c.result;
        EXPECT_EQ(text(outcome), c.message) << std::hex << c.result;
        EXPECT_EQ(asked, token::isWrongPin(c.result)) << "tries are read only for a wrong PIN";
    }
}

TEST(ResultCodes, InitialisationAndLoginResults)
{
    // Cancel and timeout give -100 and -105, as in PIN change. Other pad failures become -300
    // "Other error." with a full stop. Direct initialisation reports 0xE0110005 as -301. Login
    // maps 0xE0110013 to -300 and a timeout to "Other error".
    EXPECT_EQ(mapPadInitResult(0), kSuccess);
    EXPECT_EQ(mapPadInitResult(token::kUserCancelled).code, -100);
    EXPECT_EQ(mapPadInitResult(token::kTimeout).code, -105);
    EXPECT_EQ(text(mapPadInitResult(0xE0110012)), "Other error.");
    EXPECT_EQ(mapPadInitResult(0xE0110012).code, -300);

    EXPECT_EQ(mapDirectInitResult(token::kTimeout).code, -105);
    EXPECT_EQ(mapDirectInitResult(0xE0110005).code, -301);
    EXPECT_EQ(text(mapDirectInitResult(0xE0110005)), "Format UsbKey error.");

    EXPECT_EQ(mapLoginResult(0), kSuccess);
    EXPECT_EQ(mapLoginResult(0xE0110013).code, -300);
    EXPECT_EQ(text(mapLoginResult(token::kTimeout)), "Other error");
}
