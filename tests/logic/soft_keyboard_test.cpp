// The soft keyboard's tables, shuffle, strength rating and entry rules.
#include "pad_entry_rules.h"
#include "pad_layouts.h"
#include "pad_shuffle.h"
#include "pin_strength.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

using namespace z7;
using namespace z7::web;

namespace {

// Builds the arrangement as text: for each position 0 to count-1 it asks the shuffle which table
// entry shows there and takes that entry's code as a char. Two arrangements are equal exactly when
// these strings are equal.
std::string faceString(const PadKey* table, std::size_t count, const PadShuffle& shuffle)
{
    std::string faces;
    for (std::size_t i = 0; i < count; ++i)
        faces += static_cast<char>(table[shuffle.faceOf(i)].code);
    return faces;
}

// A random source of the test's own: reproducible, and never failing.
RandomBytes seeded(std::uint32_t seed)
{
    // The engine sits behind a shared_ptr, so every copy of the returned source draws from the
    // same stream. A source passed on by value keeps advancing instead of restarting at the seed.
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](void* out, std::size_t size) {
        auto* bytes = static_cast<std::uint8_t*>(out);
        // Each byte keeps the low 8 bits of one 32-bit draw.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>((*engine)());
        return true;
    };
}

} // namespace

TEST(SoftKeyboardLayouts, FullKeyboardRowsAndClasses)
{
    const PadKey* full = padLayoutTable(pad_key::Full);
    ASSERT_NE(full, nullptr);
    // The count leaves out the end marker, so full[count] is the marker itself.
    const std::size_t count = pad_key::count(full);
    EXPECT_EQ(count, 73u);
    EXPECT_TRUE(pad_key::isEnd(full[count]));

    std::map<int, std::string> rows;
    std::string digits, letters, shifted;
    for (std::size_t i = 0; i < count; ++i) {
        const PadKey& k = full[i];
        // Keys are appended in table order, so each expected row string also checks the order of
        // keys within the row. Codes below 16 and from 240 up are left out, and CapsSwitch is left
        // out by name.
        if (k.code >= 16 && k.code < 240 && k.code != pad_key::CapsSwitch)
            rows[k.row] += static_cast<char>(k.code);
        if (k.shuffleClass == pad_key::Digit) {
            digits += static_cast<char>(k.code);
            EXPECT_EQ(k.row, 1);
            // Digit columns start at 1. The column is compared after the digit is appended: '1'
            // makes the size 1 and needs column 1, and '0' is the tenth digit and needs column 10.
            EXPECT_EQ(k.column, digits.size());
        }
        if (k.shuffleClass == pad_key::Letter) {
            letters += static_cast<char>(k.code);
            // Every letter must carry a shifted text, and those texts are gathered in the same
            // order as the letters.
            ASSERT_NE(padShiftedText(k), nullptr);
            shifted += padShiftedText(k);
        }
    }
    EXPECT_EQ(rows[0], "~!@#$%^&*()_+|");
    EXPECT_EQ(rows[1], "`1234567890-=\\");
    EXPECT_EQ(rows[2], "qwertyuiop[]{}");
    EXPECT_EQ(rows[3], "asdfghjkl;':\"");
    EXPECT_EQ(rows[4], "zxcvbnm,./<>?");
    EXPECT_EQ(digits, "1234567890");
    EXPECT_EQ(letters, "qwertyuiopasdfghjklzxcvbnm");
    EXPECT_EQ(shifted, "QWERTYUIOPASDFGHJKLZXCVBNM");

    // By the geometry test, the low nibble of span counts extra columns. So 0x03 makes Back, Clear
    // and Caps four columns wide from column 14, and 0x04 makes Enter and Cancel five columns wide
    // from column 13.
    struct Function {
        std::uint8_t code, column, row, span;
        const wchar_t* label;
    } functions[] = {
        { pad_key::Back, 14, 0, 0x03, L"PAD_BACK" },
        { pad_key::Clear, 14, 1, 0x03, L"PAD_CLEAR" },
        { pad_key::CapsSwitch, 14, 2, 0x03, L"PAD_CAPS" },
        { pad_key::Enter, 13, 3, 0x04, L"PAD_ENTER" },
        { pad_key::Cancel, 13, 4, 0x04, L"PAD_CANCEL" },
    };
    for (const Function& f : functions) {
        const PadKey* found = nullptr;
        for (std::size_t i = 0; i < count; ++i)
            if (full[i].code == f.code)
                found = &full[i];
        // Brace-initialising an int prints the code as a number rather than as a character.
        ASSERT_NE(found, nullptr) << int { f.code };
        EXPECT_EQ(found->column, f.column);
        EXPECT_EQ(found->row, f.row);
        EXPECT_EQ(found->span, f.span);
        EXPECT_EQ(found->shuffleClass, pad_key::Fixed);
        EXPECT_EQ(padLabelTextKey(*found), f.label);
    }
}

TEST(SoftKeyboardLayouts, NumericConfirmEmptyAndUnknownTables)
{
    const PadKey* numeric = padLayoutTable(pad_key::Numeric);
    ASSERT_EQ(pad_key::count(numeric), 14u);
    std::string faces;
    for (std::size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(numeric[i].shuffleClass, pad_key::Fixed) << "the numeric pad never changes";
        // Codes from 240 up print as '#', so the expected string puts function keys at positions
        // 3, 7, 12 and 13.
        faces += numeric[i].code < 240 ? static_cast<char>(numeric[i].code) : '#';
    }
    EXPECT_EQ(faces, "789#456#1230##");
    EXPECT_EQ(numeric[7].code, pad_key::Enter);
    // The high nibble of span counts extra rows: 0x20 adds two rows to the key's own row.
    EXPECT_EQ(numeric[7].span, 0x20) << "three rows tall";
    EXPECT_EQ(padLabelTextKey(numeric[13]), L"PAD_CANCEL");

    const PadKey* confirm = padLayoutTable(pad_key::Confirm);
    ASSERT_EQ(pad_key::count(confirm), 1u);
    EXPECT_EQ(confirm[0].code, pad_key::Enter);
    EXPECT_EQ(padLabelTextKey(confirm[0]), L"PAD_PLSPRESS");

    // The Empty table is a real table with no keys. Only an id without a table gives nullptr.
    EXPECT_EQ(pad_key::count(padLayoutTable(pad_key::Empty)), 0u);
    EXPECT_NE(padLayoutTable(pad_key::Empty), nullptr);
    for (std::uint32_t other : { 0u, 4u, 998u, 1000u, 0xFFFFFFFFu })
        EXPECT_EQ(padLayoutTable(other), nullptr) << other;
}

TEST(SoftKeyboardLayouts, LabelsOfEveryKind)
{
    // The label kind is copied into the first eight bytes of text, which is where padLabelTextKey
    // is expected to read it.
    auto key = [](std::uint8_t code, std::uint64_t kind) {
        PadKey k {};
        k.code = code;
        std::memcpy(k.text, &kind, sizeof kind);
        return k;
    };
    EXPECT_EQ(padLabelTextKey(key(' ', PadLabelByCode)), L"PAD_SPACE");
    EXPECT_EQ(padLabelTextKey(key('a', PadLabelByCode)), L"") << "other codes: the empty key";
    // The suffix is the code in hex: 242 is 0xF2, 244 is 0xF4 and 240 is 0xF0.
    EXPECT_EQ(padLabelTextKey(key(242, PadLabelVoice)), L"PAD_VOICE_F2");
    EXPECT_EQ(padLabelTextKey(key(244, PadLabelDisplay)), L"PAD_DISPLAY_F4");
    EXPECT_EQ(padLabelTextKey(key(240, PadLabelFinger)), L"PAD_FINGER_F0");
    EXPECT_EQ(padLabelTextKey(key(0, PadLabelReady)), L"PAD_READY");
    EXPECT_EQ(padLabelTextKey(key('x', PadLabelNone)), L"");
    EXPECT_EQ(padLabelTextKey(key('x', 7)), L"") << "an unknown kind";
    EXPECT_EQ(padCodeText('&'), L"&&");
    EXPECT_EQ(padCodeText('~'), L"~");
}

TEST(SoftKeyboardLayouts, KeyGeometry)
{
    PadKey plain {};
    plain.column = 2;
    plain.row = 3;
    // By these numbers, a column step is the key width plus 1 and a row step is the key height
    // plus 2, with the left edge at 10. Column 2 gives 10 + 66 = 76, and row 3 from top 90 gives
    // 180.
    const PadKeyRect r = padKeyRect(plain, 32, 28, 90);
    EXPECT_EQ(r.left, 10 + 2 * 33);
    EXPECT_EQ(r.top, 90 + 3 * 30);
    EXPECT_EQ(r.width, 32);
    EXPECT_EQ(r.height, 28);
    PadKey wide = plain;
    wide.span = 0x24; // four more columns, two more rows
    const PadKeyRect w = padKeyRect(wide, 32, 28, 90);
    // Each extra column or row adds a whole step, gap included: 32 + 4 × 33 = 164 wide and 28 + 2
    // × 30 = 88 tall.
    EXPECT_EQ(w.width, 32 + 4 * 33);
    EXPECT_EQ(w.height, 28 + 2 * 30);
}

TEST(SoftKeyboardShuffle, DigitsAndLettersMoveOnlyAmongTheirOwnPositions)
{
    const PadKey* full = padLayoutTable(pad_key::Full);
    PadShuffle shuffle;
    const std::size_t count = shuffle.load(full);
    auto random = seeded(7);
    std::set<std::string> arrangements;
    // All 200 rounds draw from one seeded stream, so each round sees fresh bytes.
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(shuffle.shuffle(random));
        const std::string faces = faceString(full, count, shuffle);
        arrangements.insert(faces);
        std::multiset<char> digits, letters;
        for (std::size_t i = 0; i < count; ++i) {
            const PadKey& face = full[shuffle.faceOf(i)];
            // A position may only show a face of its own class, whatever that class is.
            EXPECT_EQ(face.shuffleClass, full[i].shuffleClass) << "position " << i;
            if (full[i].shuffleClass == pad_key::Fixed)
                EXPECT_EQ(shuffle.faceOf(i), i) << "symbols and function keys stay";
            else if (full[i].shuffleClass == pad_key::Digit)
                digits.insert(static_cast<char>(face.code));
            else
                letters.insert(static_cast<char>(face.code));
        }
        // The multiset sorts the faces, so this string matches only if each digit appears exactly
        // once.
        EXPECT_EQ(std::string(digits.begin(), digits.end()), "0123456789") << "each digit once";
        EXPECT_EQ(std::string(letters.begin(), letters.end()), "abcdefghijklmnopqrstuvwxyz");
    }
    // More than 195 distinct arrangements out of 200 allows at most four repeats.
    EXPECT_GT(arrangements.size(), 195u) << "consecutive shuffles differ";

    // Every key of the numeric table is Fixed, so after a shuffle each position still shows its
    // own face.
    PadShuffle numeric;
    const PadKey* pad = padLayoutTable(pad_key::Numeric);
    const std::size_t keys = numeric.load(pad);
    ASSERT_TRUE(numeric.shuffle(random));
    for (std::size_t i = 0; i < keys; ++i)
        EXPECT_EQ(numeric.faceOf(i), i) << "the numeric pad never changes";
}

TEST(SoftKeyboardShuffle, EveryDigitReachesEveryDigitPosition)
{
    // A permutation drawn without bias puts each digit at each position about a tenth of
    // the time; a rotation, a bad modulus or a skipped slot shows up as an empty or
    // overfull cell.
    const PadKey* full = padLayoutTable(pad_key::Full);
    PadShuffle shuffle;
    const std::size_t count = shuffle.load(full);
    auto random = seeded(11);
    // Counts are kept per (digit position, digit) pair.
    std::map<std::pair<std::size_t, char>, int> seen;
    constexpr int kRounds = 5000;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(shuffle.shuffle(random));
        for (std::size_t i = 0; i < count; ++i)
            if (full[i].shuffleClass == pad_key::Digit)
                ++seen[{ i, static_cast<char>(full[shuffle.faceOf(i)].code) }];
    }
    // Ten positions times ten digits give 100 cells, and every cell must have occurred at least
    // once.
    ASSERT_EQ(seen.size(), 100u);
    for (const auto& [cell, n] : seen) {
        // The expected count per cell is 5000 / 10 = 500, so each count must lie strictly between
        // 350 and 650.
        EXPECT_GT(n, kRounds / 10 - 150) << cell.first << " " << cell.second;
        EXPECT_LT(n, kRounds / 10 + 150) << cell.first << " " << cell.second;
    }
}

TEST(SoftKeyboardShuffle, AFailingSourceLeavesTheArrangement)
{
    const PadKey* full = padLayoutTable(pad_key::Full);
    PadShuffle shuffle;
    const std::size_t count = shuffle.load(full);
    // A first successful shuffle fixes the arrangement that the failing calls must leave in place.
    ASSERT_TRUE(shuffle.shuffle(seeded(3)));
    const std::string before = faceString(full, count, shuffle);
    int calls = 0;
    const RandomBytes failsLater = [&calls](void* out, std::size_t size) {
        // Every call fills its bytes and reports success for the first eleven calls only.
        std::memset(out, 0x5A, size);
        return ++calls < 12; // the digits succeed, the letters fail half way
    };
    EXPECT_FALSE(shuffle.shuffle(failsLater));
    // A failure in the middle must not leave a partly applied arrangement: the faces stay exactly
    // as they were before the call.
    EXPECT_EQ(faceString(full, count, shuffle), before);
    // A default-constructed source must also be refused, with the arrangement unchanged.
    EXPECT_FALSE(shuffle.shuffle(RandomBytes {}));
    EXPECT_EQ(faceString(full, count, shuffle), before);
}

TEST(SoftKeyboardShuffle, UniformDrawsRejectTheBiasedTail)
{
    // For bound 10 the 32-bit draws from 4294967290 up would favour 0-5: they are drawn
    // again.
    std::vector<std::uint32_t> draws { 0xFFFFFFFFu, 4294967290u, 4294967289u };
    std::size_t next = 0;
    const RandomBytes scripted = [&](void* out, std::size_t size) {
        // The source refuses any request that is not exactly four bytes, so uniformBelow must ask
        // for 32-bit draws.
        if (size != 4 || next == draws.size())
            return false;
        std::memcpy(out, &draws[next++], 4);
        return true;
    };
    // Since 2^32 mod 10 is 6, the top six values are rejected. 0xFFFFFFFF and 4294967290 are drawn
    // again, and 4294967289 is accepted, giving 9.
    EXPECT_EQ(uniformBelow(10, scripted), 4294967289u % 10);
    EXPECT_EQ(next, 3u);
    // All three draws have been used up, so the source now returns false and uniformBelow returns
    // no value.
    EXPECT_EQ(uniformBelow(10, scripted), std::nullopt) << "an exhausted source";
    // Bound 1 returns 0 even from an exhausted source, so no draw is taken.
    EXPECT_EQ(uniformBelow(1, scripted), 0u) << "nothing to draw";
}

TEST(SoftKeyboardShuffle, TablesWithOtherCountsStayInsideTheSlots)
{
    // Twelve digit keys (more than the ten slots) and three letters (fewer than 26).
    std::vector<PadKey> keys;
    for (int i = 0; i < 12; ++i) {
        PadKey k {};
        k.column = static_cast<std::uint8_t>(i);
        k.code = static_cast<std::uint8_t>('A' + i);
        k.shuffleClass = pad_key::Digit;
        keys.push_back(k);
    }
    for (int i = 0; i < 3; ++i) {
        PadKey k {};
        k.column = static_cast<std::uint8_t>(i);
        k.row = 1;
        k.code = static_cast<std::uint8_t>('a' + i);
        k.shuffleClass = pad_key::Letter;
        keys.push_back(k);
    }
    keys.push_back(PadKey { 0xFF, 0xFF, 0, 0, 0, 0, 0, {} });
    PadShuffle shuffle;
    // load counts the fifteen keys that come before the terminating entry.
    ASSERT_EQ(shuffle.load(keys.data()), 15u);
    auto random = seeded(5);
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(shuffle.shuffle(random));
        std::multiset<char> letters;
        for (std::size_t i = 0; i < 15; ++i) {
            const std::size_t face = shuffle.faceOf(i);
            // Every face index must stay inside the fifteen keys, whatever the number of digit and
            // letter slots.
            ASSERT_LT(face, 15u);
            EXPECT_EQ(keys[face].shuffleClass, keys[i].shuffleClass);
            // Positions 12 to 14 hold the three letters.
            if (i >= 12)
                letters.insert(static_cast<char>(keys[face].code));
        }
        EXPECT_EQ(std::string(letters.begin(), letters.end()), "abc");
    }
}

TEST(PinStrengthRating, TableOfPins)
{
    // By these cases, the empty PIN rates None. Repeats and ascending or descending runs rate Weak
    // at any length. One class of lower case, upper case or digits rates Weak, two classes Medium,
    // and three Strong. Symbols count as no class.
    struct Case {
        const char* pin;
        PinStrength strength;
    } cases[] = {
        { "", PinStrength::None }, { "a", PinStrength::Weak },
        { "77777777777", PinStrength::Weak }, // repeated, however long
        { "0123456789", PinStrength::Weak }, // ascending run
        { "zyxwvutsrq", PinStrength::Weak }, // descending run
        { "CDEFGH", PinStrength::Weak }, { "aB3dE5", PinStrength::Strong },
        { "x9Kq2m", PinStrength::Strong },
        { "abc123", PinStrength::Medium }, // not one run: lower case and digits
        { "QWE123", PinStrength::Medium }, { "qwerty", PinStrength::Weak }, // one class only
        { "135790", PinStrength::Weak }, { "!@#$%^", PinStrength::Weak }, // symbols are no class
        { "ab!@12", PinStrength::Medium }, { "Ab", PinStrength::Medium }, // 'A' then 'b' is no run
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ratePin(reinterpret_cast<const std::uint8_t*>(c.pin), std::strlen(c.pin)), c.strength)
            << c.pin;
}

TEST(SoftKeyboardEntryRules, LimitsAndRangeTexts)
{
    // By these cases, a maximum of 0 or above 64 becomes 64. A minimum above the maximum drops to
    // the maximum. The range text is a single number when the two limits are equal.
    struct Case {
        std::uint8_t min, max;
        std::uint8_t effectiveMin, effectiveMax;
        const wchar_t* range;
    } cases[] = {
        { 6, 30, 6, 30, L"6-30" },
        { 8, 8, 8, 8, L"8" },
        { 6, 200, 6, 64, L"6-64" }, // above the PIN field
        { 40, 20, 20, 20, L"20" }, // minimum above maximum
        { 6, 0, 6, 64, L"6-64" },
        { 0, 30, 0, 30, L"0-30" },
        { 255, 255, 64, 64, L"64" },
    };
    for (const Case& c : cases) {
        const PinLimits limits = pinLimits(c.min, c.max);
        EXPECT_EQ(limits.minimum, c.effectiveMin) << int { c.min } << "-" << int { c.max };
        EXPECT_EQ(limits.maximum, c.effectiveMax) << int { c.min } << "-" << int { c.max };
        EXPECT_EQ(pinRangeText(limits), c.range);
    }
}

TEST(SoftKeyboardEntryRules, TextsAreFilledInNeverFormatted)
{
    EXPECT_EQ(substituteText(L"口令长度应为 %s 位。", L"6-30"), L"口令长度应为 6-30 位。");
    // The other percent sequences stay as they are, so the text is never passed through
    // printf-style formatting.
    EXPECT_EQ(substituteText(L"%n%x %s %s", L"8"), L"%n%x 8 %s") << "only the first %s";
    EXPECT_EQ(substituteText(L"no placeholder", L"8"), L"no placeholder");
    EXPECT_EQ(substituteNumber(L"还可以尝试 %d 次", 3), L"还可以尝试 3 次");
    EXPECT_EQ(substituteNumber(L"%d", -2), L"-2");

    EXPECT_STREQ(padMessageKey(PadMessageInvalidPin), L"DISP_INVALID_PIN_INPUT");
    EXPECT_STREQ(padMessageKey(PadMessageNewPinDefault), L"DISP_NEW_PIN_INPUT_DEFAULT");
    // A message id with no key gives nullptr, as use type 0 does below.
    EXPECT_EQ(padMessageKey(7), nullptr);
    EXPECT_STREQ(padUseTypeCaptionKey(PadUseCheckPin), L"PAD_USE_TYPE_CHECKPIN");
    EXPECT_STREQ(padUseTypeCaptionKey(PadUseChangePin), L"PAD_USE_TYPE_CHANGEPIN");
    EXPECT_STREQ(padUseTypeCaptionKey(PadUseInitDevice), L"PAD_USE_TYPE_INITDEV");
    EXPECT_EQ(padUseTypeCaptionKey(0), nullptr);
}

TEST(SoftKeyboardEntryRules, VerificationResults)
{
    struct Case {
        TokenResult result;
        AfterVerify after;
        std::int32_t tries;
    } cases[] = {
        { 0, AfterVerify::Finish, 0 },
        { 0xE011000F, AfterVerify::Finish, 0 },
        { 0xE0110010, AfterVerify::Blocked, 0 },
        { 0xE0110011, AfterVerify::Retry, 1 },
        { 0xE0110013, AfterVerify::Retry, 3 },
        { 0xE011001E, AfterVerify::Retry, 14 },
        { 0xE011001F, AfterVerify::Finish, 0 },
        { 0xE0110001, AfterVerify::Finish, 0 },
    };
    for (const Case& c : cases) {
        // std::hex prints the failing result in hex.
        EXPECT_EQ(afterVerify(c.result), c.after) << std::hex << c.result;
        EXPECT_EQ(triesLeftOf(c.result), c.tries) << std::hex << c.result;
    }
    // 0xFFFFFF9C is -100 as a 32-bit two's complement value. The other results tested pass through
    // unchanged.
    EXPECT_EQ(padRunResult(0xE011F001), 0xFFFFFF9Cu) << "the pad's cancel is -100";
    EXPECT_EQ(padRunResult(0), 0u);
    EXPECT_EQ(padRunResult(0xFFFFFFFF), 0xFFFFFFFFu);
}
