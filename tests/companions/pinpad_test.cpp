// The PIN pad library in scripted mode (answers.txt present): PIN entry through the
// token library, the small dialogs, the language setting and the key tables.
#include "pinpad_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace z7;
using namespace z7::test;

namespace {

// Eight uppercase hex digits after 0x, as the logs write results: 0 gives "0x00000000".
std::string hex(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

// The slot is fixed at 3 because every test uses kSlot.
std::string indicatorLine(const char* use, std::uint32_t user, std::uint32_t result)
{
    return std::string("indicator\tuse=") + use + "\tslot=3\tuser=" + std::to_string(user)
        + "\tresult=" + hex(result);
}

std::string noticeLine(
    const char* kind, unsigned tries, const std::string& caption, const std::string& text)
{
    return std::string("notice\tkind=") + kind + "\ttries=" + std::to_string(tries)
        + "\tcaption=" + caption + "\ttext=" + text;
}

// Any use other than check or change is named "init".
const char* useTypeName(PadUseType use)
{
    return use == PadUseCheckPin ? "check" : use == PadUseChangePin ? "change" : "init";
}

class ScriptedPinpad : public PinpadTest {
protected:
    // maxTries is always 6, so the default tries of 6 make a key with all its tries.
    void plugKey(const std::string& pin, std::uint8_t tries = 6)
    {
        auto key = VirtualKeys::makeKey("PLW0000000000001", "QT000001");
        key.pin = pin;
        key.tries = tries;
        key.maxTries = 6;
        keys.plug(kSlot, key);
    }
};

} // namespace

TEST_F(ScriptedPinpad, CheckPinAnswersAndTheirResults)
{
    struct Case {
        const char* name;
        std::string keyPin;
        std::string answer; // "" with queued false: answers.txt exists but is empty
        bool queued;
        std::uint32_t result;
        std::uint8_t defaultPin;
        bool tokenCalled;
        std::uint8_t triesAfter;
    };
    // A longer PIN that begins with the default gives defaultPinEntered 0, so only an exact match
    // counts. A one-digit PIN is still passed to the token, while 65 bytes is refused as a cancel
    // before any token call.
    const Case cases[] = {
        { "default PIN", "52525252", "pin 52525252", true, 0, 1, true, 6 },
        { "other right PIN", "12345678", "pin 12345678", true, 0, 0, true, 6 },
        { "longer PIN starting with the default", "525252520", "pin 525252520", true, 0, 0, true,
            6 },
        { "wrong PIN", "52525252", "pin 11111111", true, 0xE0110015, 0, true, 5 },
        { "PIN shorter than the block allows goes to the token", "52525252", "pin 1", true,
            0xE0110015, 0, true, 5 },
        { "cancel", "52525252", "cancel", true, token::kUserCancelled, 0, false, 6 },
        { "timeout", "52525252", "timeout", true, token::kTimeout, 0, false, 6 },
        { "no answer left", "52525252", "", false, token::kUserCancelled, 0, false, 6 },
        { "answer of another kind", "52525252", "pins 52525252 12345678", true,
            token::kUserCancelled, 0, false, 6 },
        { "PIN over 64 bytes", "52525252", "pin " + std::string(65, '5'), true,
            token::kUserCancelled, 0, false, 6 },
    };
    setLanguage(1033);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugKey(c.keyPin);
        // Logs are cleared per case so that shown() holds only this case's lines.
        keys.clearLogs();
        keys.queueAnswers(
            c.queued ? std::vector<std::string> { c.answer } : std::vector<std::string> {});
        auto block = makeBlock<PadParam>(PadUseCheckPin);
        // Set to 7 so the test can see the library write 0 or 1 on every path, cancel and timeout
        // included.
        block.defaultPinEntered = 7;

        EXPECT_EQ(runPad(block), c.result);
        EXPECT_EQ(block.defaultPinEntered, c.defaultPin);
        EXPECT_TRUE(pinFieldsZero(block));
        EXPECT_EQ(called("QuillT_Login"), c.tokenCalled);
        EXPECT_EQ(keys.read(kSlot).tries, c.triesAfter);
        // Every queued answer is taken, even one that is refused.
        EXPECT_TRUE(keys.remainingAnswers().empty());
        std::vector<std::string> shown { indicatorLine("check", 2, c.result) };
        if (c.triesAfter < 6) // a wrong PIN is told before the run ends
            shown.insert(shown.begin(),
                noticeLine("wrong-pin", 5, "Verify U-shield PIN", "Wrong PIN. Tries left: 5."));
        EXPECT_EQ(keys.shown(), shown);
    }
}

TEST_F(ScriptedPinpad, TellsAWrongPinWithTheTriesLeftAndRefusesALockedKey)
{
    struct Case {
        const char* name;
        PadUseType use;
        std::uint8_t tries; // before the run
        const char* answer;
        std::uint32_t language;
        std::uint32_t result;
        std::string notice; // the shown.log line before the indicator's; "" none
        bool asked; // the answer was taken and the token called
    };
    const std::string verify = "\tcaption=Verify U-shield PIN\ttext=";
    const std::string change = "\tcaption=修改U盾口令\ttext=";
    const Case cases[] = {
        { "wrong PIN, tries left", PadUseCheckPin, 4, "pin 11111111", 1033, 0xE0110013,
            "notice\tkind=wrong-pin\ttries=3" + verify + "Wrong PIN. Tries left: 3.", true },
        { "wrong old PIN, tries left, Chinese", PadUseChangePin, 6, "pins 11111111 24681357", 2052,
            0xE0110015,
            "notice\tkind=wrong-pin\ttries=5" + change + "口令错误，您还可以尝试 5 次。", true },
        { "wrong PIN on the last try", PadUseCheckPin, 1, "pin 11111111", 1033, 0xE0110010,
            "notice\tkind=now-locked\ttries=0" + verify
                + "Wrong PIN. The U-shield is now locked. Please contact your bank.",
            true },
        { "wrong old PIN on the last try", PadUseChangePin, 1, "pins 11111111 24681357", 2052,
            0xE0110010,
            "notice\tkind=now-locked\ttries=0" + change + "口令错误，U盾已被锁定，请与银行联系。",
            true },
        { "locked key: nothing asked", PadUseCheckPin, 0, "pin 52525252", 1033, 0xE0110010,
            "notice\tkind=locked\ttries=0" + verify
                + "The U-shield is locked and takes no PIN. Please contact your bank.",
            false },
        { "locked key: no change asked", PadUseChangePin, 0, "pins 52525252 24681357", 2052,
            0xE0110010,
            "notice\tkind=locked\ttries=0" + change + "U盾已被锁定，不能再验证口令，请与银行联系。",
            false },
        { "right PIN", PadUseCheckPin, 2, "pin 52525252", 1033, 0, "", true },
        { "initialise ignores the tries", PadUseInitDevice, 0, "pin 86420975", 1033, 0, "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugKey("52525252", c.tries);
        setLanguage(c.language);
        keys.clearLogs();
        keys.queueAnswers({ c.answer });
        // Initialising passes user 0; the other uses pass kUserPin.
        const std::uint32_t user = c.use == PadUseInitDevice ? 0 : token::kUserPin;
        auto block = makeBlock<PadParam>(c.use, user);

        EXPECT_EQ(runPad(block), c.result);
        EXPECT_TRUE(pinFieldsZero(block));
        std::vector<std::string> shown { indicatorLine(useTypeName(c.use), user, c.result) };
        if (!c.notice.empty())
            shown.insert(shown.begin(), c.notice);
        EXPECT_EQ(keys.shown(), shown);
        // Taking the answer, calling the token and asking go together: a locked key leaves its
        // answer queued and calls nothing.
        EXPECT_EQ(keys.remainingAnswers().empty(), c.asked);
        EXPECT_EQ(keys.calls().empty(), !c.asked) << "the token is called only when asked";
    }
}

TEST_F(ScriptedPinpad, TokenResultsPassThroughUnchanged)
{
    plugKey("52525252");
    // The token's login is made to return this code, and the pad must hand it back unchanged.
    keys.setFaults("QuillT_Login 0xE0110099\n");
    keys.queueAnswers({ "pin 52525252" });
    auto block = makeBlock<PadParam>(PadUseCheckPin);
    EXPECT_EQ(runPad(block), 0xE0110099u);
    // The typed PIN is the default, yet the flag stays 0 because the login failed.
    EXPECT_EQ(block.defaultPinEntered, 0);
    EXPECT_TRUE(pinFieldsZero(block));
}

TEST_F(ScriptedPinpad, ChangePinWritesTheNewPinOnlyWithTheRightOldOne)
{
    plugKey("52525252");
    // The three answers are taken in order by three runs: a wrong old PIN, the right one, then a
    // single PIN.
    keys.queueAnswers({ "pins 11111111 24681357", "pins 52525252 24681357", "pin 24681357" });

    auto block = makeBlock<PadParam>(PadUseChangePin);
    // The wrong old PIN fails in the token and leaves the stored PIN as it was.
    EXPECT_EQ(runPad(block), 0xE0110015u);
    EXPECT_TRUE(pinFieldsZero(block));
    EXPECT_EQ(keys.read(kSlot).pin, "52525252");

    block = makeBlock<PadParam>(PadUseChangePin);
    EXPECT_EQ(runPad(block), 0u);
    EXPECT_TRUE(pinFieldsZero(block));
    EXPECT_EQ(keys.read(kSlot).pin, "24681357");
    EXPECT_EQ(keys.calls().back(), "QuillT_ChangePin slot=3 user=2 old=8 new=8");
    EXPECT_EQ(lastShown(), indicatorLine("change", 2, 0));

    // A change takes "pins"; a single PIN is refused as a cancel.
    block = makeBlock<PadParam>(PadUseChangePin);
    // "pin" is the wrong answer kind for a change, so it is refused as a cancel and the key stays
    // as it is.
    EXPECT_EQ(runPad(block), token::kUserCancelled);
    EXPECT_EQ(keys.read(kSlot).pin, "24681357");
}

TEST_F(ScriptedPinpad, InitialiseFormatsTheKeyWithTheNewPin)
{
    auto key = VirtualKeys::makeKey("PLW0000000000001", "QT000001");
    key.pin = "12345678";
    key.tries = 2;
    // A container is put on the key so the test can see initialising remove it.
    key.containers.push_back({ "PLW-RSA-1", { { 1, 2, 3 }, {} }, {} });
    keys.plug(kSlot, key);
    keys.queueAnswers({ "pin 86420975" });

    auto block = makeBlock<PadParam>(PadUseInitDevice, 0);
    EXPECT_EQ(runPad(block), 0u) << "the token refused the record or its key";
    EXPECT_TRUE(pinFieldsZero(block));
    const auto formatted = keys.read(kSlot);
    EXPECT_EQ(formatted.pin, "86420975");
    // Formatting sets the new PIN, resets tries to the maximum and empties the containers.
    EXPECT_EQ(formatted.tries, formatted.maxTries);
    EXPECT_TRUE(formatted.containers.empty());
    EXPECT_EQ(lastShown(), indicatorLine("init", 0, 0));
}

TEST_F(ScriptedPinpad, TakesBothBlockFormsAndRefusesAnyOtherBlock)
{
    plugKey("52525252");
    keys.queueAnswers({ "pin 52525252", "pin 52525252" });

    auto shortBlock = makeBlock<PadParam32>(PadUseCheckPin);
    // The reserved tails are filled with 0xCC; the long block's tail must come back unchanged.
    std::memset(shortBlock.reserved, 0xCC, sizeof shortBlock.reserved);
    EXPECT_EQ(runPad(shortBlock), 0u);
    EXPECT_EQ(shortBlock.defaultPinEntered, 1);
    EXPECT_TRUE(pinFieldsZero(shortBlock));

    auto longBlock = makeBlock<PadParam64>(PadUseCheckPin);
    std::memset(longBlock.reserved, 0xCC, sizeof longBlock.reserved);
    EXPECT_EQ(runPad(longBlock), 0u);
    EXPECT_EQ(longBlock.defaultPinEntered, 1);
    EXPECT_TRUE(pinFieldsZero(longBlock));
    for (std::uint8_t b : longBlock.reserved)
        EXPECT_EQ(b, 0xCC) << "the tail beyond the common fields is not the pad's";

    keys.clearLogs();
    keys.queueAnswers({ "pin 52525252" });
    // Sizes other than the two block sizes are refused as not available before anything is asked.
    // pinLength keeps its 0x55 junk.
    for (std::uint32_t size : { 0u, 169u, 176u, 178u, 180u, 182u }) {
        auto block = makeBlock<PadParam64>(PadUseCheckPin);
        block.size = size;
        EXPECT_EQ(runPad(block), token::kNotAvailable) << size;
        EXPECT_EQ(block.pinLength, 0x55) << "an unusable block is not touched";
    }
    auto block = makeBlock<PadParam>(PadUseCheckPin);
    // A null block and a null token function are refused the same way, and the single answer
    // queued for them stays.
    EXPECT_EQ(indicator(0, login, getKeyInfo(2), nullptr), token::kNotAvailable);
    EXPECT_EQ(indicator(0, nullptr, getKeyInfo(2), &block), token::kNotAvailable);
    EXPECT_EQ(keys.remainingAnswers(), std::vector<std::string> { "pin 52525252" })
        << "nothing was asked";
    EXPECT_TRUE(keys.shown().empty());
    EXPECT_TRUE(keys.calls().empty());

    // An unknown use type is refused as a bad parameter, but unlike a bad size the PIN fields are
    // still cleared.
    block.useType = 0x100003;
    EXPECT_EQ(runPad(block), kBadParameter);
    EXPECT_TRUE(pinFieldsZero(block));
}

TEST_F(ScriptedPinpad, FillsKeySizesLeftZeroForTheLayout)
{
    plugKey("52525252");
    struct Case {
        std::uint32_t layout;
        std::uint8_t width, height, wantWidth, wantHeight;
    };
    // A zero width or height is filled from the layout (Full 32 by 28, Numeric 64 by 64); a
    // nonzero one is kept. Each dimension is handled on its own: 40 by 0 on Numeric becomes 40 by
    // 64.
    const Case cases[] = {
        { pad_key::Full, 0, 0, 32, 28 },
        { pad_key::Numeric, 0, 0, 64, 64 },
        { pad_key::Numeric, 40, 0, 40, 64 },
        { pad_key::Full, 20, 18, 20, 18 },
    };
    for (const Case& c : cases) {
        // "cancel" ends each run without a token call; only the key sizes matter here.
        keys.queueAnswers({ "cancel" });
        auto block = makeBlock<PadParam>(PadUseCheckPin);
        block.keyWidth = c.width;
        block.keyHeight = c.height;
        EXPECT_EQ(runPad(block, c.layout), token::kUserCancelled);
        EXPECT_EQ(block.keyWidth, c.wantWidth) << c.layout;
        EXPECT_EQ(block.keyHeight, c.wantHeight) << c.layout;
    }
}

TEST_F(ScriptedPinpad, LabelEditWorksInPlaceWithinThirtyTwoBytes)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::uint32_t result;
        std::string stored; // the record's text afterwards
        std::string logged; // the new= field
    };
    // Eleven characters of three UTF-8 bytes each. Ten of them are 30 bytes; the eleventh would
    // reach 33, over the 32-byte limit, so the cut falls after the tenth.
    const std::string chinese11 = "一二三四五六七八九十百"; // 33 bytes
    // The tab stays in the record but becomes a blank in the log, where tabs separate the fields.
    // Cancel, no answer and an answer of another kind all leave the record untouched.
    const Case cases[] = {
        { "text with blanks", { "label 我的 U盾 2" }, 0, "我的 U盾 2", "我的 U盾 2" },
        { "cut on a character boundary", { "label " + chinese11 }, 0, "一二三四五六七八九十",
            "一二三四五六七八九十" },
        { "ASCII cut at 32", { "label " + std::string(40, 'x') }, 0, std::string(32, 'x'),
            std::string(32, 'x') },
        { "tab kept in the record, blank in the log", { "label a\tb" }, 0, "a\tb", "a b" },
        { "cancel", { "cancel" }, kPadCancelled, "old label", "old label" },
        { "no answer", {}, kPadCancelled, "old label", "old label" },
        { "answer of another kind", { "confirm" }, kPadCancelled, "old label", "old label" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys.clearLogs();
        keys.queueAnswers(c.answers);
        char record[40];
        std::memset(record, 0, sizeof record);
        std::memcpy(record, "old label", 9);
        record[39] = 'Z'; // beyond the text: cleared when a new label is written

        EXPECT_EQ(showDialog(6, record), c.result);
        EXPECT_EQ(std::string(record, strnlen(record, sizeof record)), c.stored);
        if (c.result == 0) {
            // After a new label, every byte from the end of the text through byte 39 must be zero,
            // the 'Z' included.
            for (std::size_t i = c.stored.size(); i < sizeof record; ++i)
                ASSERT_EQ(record[i], 0) << i;
        }
        EXPECT_EQ(keys.shown(),
            std::vector<std::string> {
                "label\told=old label\tnew=" + c.logged + "\tresult=" + hex(c.result) });
    }
}

TEST_F(ScriptedPinpad, KeyInformationAndPlainMessagesTakeNoAnswer)
{
    // Dialogs 7 and 8 without confirmation take no answer, so "decline" must still be queued at
    // the end.
    keys.queueAnswers({ "decline" });
    KeyInfoRecord info { L"我的U盾 && co", L"PLW0000000000001", L"49152 bytes", L"3" };
    EXPECT_EQ(showDialog(7, &info), 0u);
    MessageRecord message { L"Verify PIN", L"Done.\r\nNext line", 0 };
    EXPECT_EQ(showDialog(8, &message), 0u);

    EXPECT_EQ(keys.remainingAnswers(), std::vector<std::string> { "decline" });
    // In the log, the carriage return and the line feed each become a blank, so "Done.\r\nNext
    // line" reads "Done.  Next line".
    EXPECT_EQ(keys.shown(),
        (std::vector<std::string> {
            "info\tlabel=我的U盾 && co\tserial=PLW0000000000001\tcapacity=49152 bytes\tcount=3",
            "message\tcaption=Verify PIN\ttext=Done.  Next line\tconfirm=0\tresult=0x00000000" }));
}

TEST_F(ScriptedPinpad, ConfirmationNeedsAnExplicitConfirm)
{
    // Only "confirm" accepts. "decline", "yes" and an empty queue each give kPadCancelled, which
    // the log writes as 0xE011F001.
    keys.queueAnswers({ "confirm", "decline", "yes" });
    MessageRecord message { L"删除证书", L"确定删除？", 1 };
    EXPECT_EQ(showDialog(8, &message), 0u);
    EXPECT_EQ(showDialog(8, &message), kPadCancelled);
    EXPECT_EQ(showDialog(8, &message), kPadCancelled);
    EXPECT_EQ(showDialog(8, &message), kPadCancelled) << "no answer left";
    const auto lines = keys.shown();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "message\tcaption=删除证书\ttext=确定删除？\tconfirm=1\tresult=0x00000000");
    EXPECT_EQ(lines[1], "message\tcaption=删除证书\ttext=确定删除？\tconfirm=1\tresult=0xE011F001");
}

TEST_F(ScriptedPinpad, ModeSwitchIsWrittenThroughTheTokenFunction)
{
    keys.plug(kSlot, VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
    // The record carries the slot and the token's parameter function, through which the mode is
    // written.
    ModeRecord record { kSlot, manTokenParam };

    // "cancel" and "mode 2" are both refused: nothing is written, and the log shows mode=0.
    keys.queueAnswers({ "cancel", "mode 2", "mode 1" });
    EXPECT_EQ(showDialog(9, &record), kPadCancelled);
    EXPECT_EQ(showDialog(9, &record), kPadCancelled);
    EXPECT_EQ(keys.read(kSlot).mode, 0u);
    EXPECT_FALSE(called("QuillT_ManTokenParam slot=3 id=31"));

    // "mode 1" is written through the token function with id=31, and the key's mode becomes 1.
    EXPECT_EQ(showDialog(9, &record), 0u);
    EXPECT_EQ(keys.read(kSlot).mode, 1u);
    EXPECT_EQ(keys.calls().back(), "QuillT_ManTokenParam slot=3 id=31");
    EXPECT_EQ(keys.shown(),
        (std::vector<std::string> { "mode\tslot=3\tmode=0\tresult=0xE011F001",
            "mode\tslot=3\tmode=0\tresult=0xE011F001",
            "mode\tslot=3\tmode=1\tresult=0x00000000" }));

    // A token failure is the dialog's result.
    keys.setFaults("QuillT_ManTokenParam 0xE0110042\n");
    keys.queueAnswers({ "mode 0" });
    // The token's failure becomes the dialog's result, and the mode stays 1.
    EXPECT_EQ(showDialog(9, &record), 0xE0110042u);
    EXPECT_EQ(keys.read(kSlot).mode, 1u);

    ModeRecord noFunction { kSlot, nullptr };
    // A record without a token function is refused as a bad parameter.
    EXPECT_EQ(showDialog(9, &noFunction), kBadParameter);
}

TEST_F(ScriptedPinpad, UnknownDialogsAndRecordsAreRefused)
{
    keys.queueAnswers({ "confirm" });
    char label[40] = "x";
    // Dialog numbers with no dialog are refused; a known number with a null record is refused as
    // well. Neither takes the queued answer.
    for (std::uint32_t number : { 0u, 5u, 10u, 0xFFFFFFFFu })
        EXPECT_EQ(showDialog(number, label), kBadParameter) << number;
    for (std::uint32_t number : { 6u, 7u, 8u, 9u })
        EXPECT_EQ(showDialog(number, nullptr), kBadParameter) << number;
    EXPECT_EQ(keys.remainingAnswers().size(), 1u);
}

TEST_F(ScriptedPinpad, ParamMapsKeyLanguagesAndTakesLcids)
{
    struct Case {
        std::uint32_t value, option, lcid;
    };
    // Option 0 maps values below 256 through a table: 0 gives 2052, 1 gives 1033, 11 and 255 fall
    // back to 1028. From 256 up, the value is taken as an LCID. Option 1 takes any value as it is,
    // even 7.
    const Case cases[] = {
        { 0, 0, 2052 },
        { 1, 0, 1033 },
        { 2, 0, 1028 },
        { 7, 0, 1031 },
        { 10, 0, 1087 },
        { 11, 0, 1028 },
        { 255, 0, 1028 },
        { 256, 0, 256 },
        { 2052, 0, 2052 },
        { 1031, 1, 1031 },
        { 7, 1, 7 },
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(param(&c.value, c.option), 0u) << c.value << "/" << c.option;
        expected.push_back("param\tlanguage=" + std::to_string(c.lcid));
    }
    EXPECT_EQ(keys.shown(), expected);
    // A null value is refused and adds no line to the log.
    EXPECT_EQ(param(nullptr, 1), kBadParameter);
    EXPECT_EQ(keys.shown().size(), expected.size());
}

TEST_F(ScriptedPinpad, KeyTablesOfEachLayout)
{
    const auto keysOf = [&](std::uint32_t layout) {
        std::vector<PadKey> out;
        // Walks to the end marker, but stops after more than kMaxKeys entries, so a table without
        // a marker cannot run on. The EXPECT_LE below then reports it.
        for (const PadKey* k = getKeyInfo(layout); !pad_key::isEnd(*k); ++k) {
            out.push_back(*k);
            if (out.size() > pad_key::kMaxKeys)
                break;
        }
        return out;
    };
    // Collects the codes of one shuffle class and sorts them, so the table's order does not
    // matter.
    const auto codes = [](const std::vector<PadKey>& table, std::uint8_t shuffle) {
        std::string out;
        for (const PadKey& k : table)
            if (k.shuffleClass == shuffle)
                out += static_cast<char>(k.code);
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto hasCode = [](const std::vector<PadKey>& table, std::uint8_t code) {
        return std::any_of(
            table.begin(), table.end(), [&](const PadKey& k) { return k.code == code; });
    };

    const auto numeric = keysOf(pad_key::Numeric);
    EXPECT_EQ(codes(numeric, pad_key::Digit), "0123456789");
    EXPECT_EQ(codes(numeric, pad_key::Letter), "");
    for (std::uint8_t code : { pad_key::Back, pad_key::Clear, pad_key::Enter, pad_key::Cancel })
        EXPECT_TRUE(hasCode(numeric, code)) << int(code);

    const auto full = keysOf(pad_key::Full);
    EXPECT_LE(full.size(), pad_key::kMaxKeys);
    EXPECT_EQ(codes(full, pad_key::Digit), "0123456789");
    EXPECT_EQ(codes(full, pad_key::Letter), "abcdefghijklmnopqrstuvwxyz");
    for (const PadKey& k : full) {
        if (k.shuffleClass != pad_key::Letter)
            continue;
        ASSERT_EQ(k.flags & pad_key::kFlagShiftedText, pad_key::kFlagShiftedText);
        const char* shifted = nullptr;
        // A letter's text field holds a pointer to its shifted text, copied out by bytes; 'q', for
        // example, must point to "Q".
        std::memcpy(&shifted, k.text, sizeof shifted);
        ASSERT_NE(shifted, nullptr);
        EXPECT_EQ(std::string(shifted), std::string(1, static_cast<char>(k.code - 'a' + 'A')));
    }
    for (std::uint8_t code : std::initializer_list<std::uint8_t> { pad_key::CapsSwitch, ' ',
             pad_key::Back, pad_key::Clear, pad_key::Enter, pad_key::Cancel })
        EXPECT_TRUE(hasCode(full, code)) << int(code);

    const auto confirm = keysOf(pad_key::Confirm);
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_EQ(confirm[0].code, pad_key::Enter);
    EXPECT_TRUE(keysOf(pad_key::Empty).empty());
    // Layouts 0 and 4 have no table, and repeated calls for one layout return the same pointer.
    EXPECT_EQ(getKeyInfo(0), nullptr);
    EXPECT_EQ(getKeyInfo(4), nullptr);
    EXPECT_EQ(getKeyInfo(2), getKeyInfo(2)) << "one static table";
}

TEST_F(ScriptedPinpad, FunctionsNotOfferedSaySo)
{
    // These are exported but must return kNotAvailable when called.
    for (const char* name : { "Pinpad_CreateKeyEx", "Pinpad_VerifyData", "Pinpad_ParsePLWXML" }) {
        const auto function = procAddress<Pinpad_Unoffered_fn>(pad.get(), name);
        ASSERT_NE(function, nullptr) << name;
        EXPECT_EQ(function(), token::kNotAvailable) << name;
    }
}

namespace {

// What a window of the prompting thread saw of the device monitor's notices: each notice
// with the answers still queued when it came.
struct NoticeSeen {
    // The event and change values arrive as the message's wParam and lParam.
    WPARAM event;
    LPARAM change;
    // A snapshot of the queue taken when the notice arrives. It shows whether the notice came
    // before the prompt took its answer.
    std::vector<std::string> answersLeft;
};
// Globals, because the window procedure has no other way to reach the test's state. g_keys must be
// set before any notice can arrive.
std::vector<NoticeSeen> g_notices;
const VirtualKeys* g_keys = nullptr;

LRESULT CALLBACK noticeWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The registered message id is obtained once, on the first call. Any other message goes to
    // DefWindowProcW.
    static const UINT notice = RegisterWindowMessageW(L"{059D1DCF-7032-4eb5-A58B-33E72F639DC2}_PLW");
    if (message == notice) {
        g_notices.push_back({ wParam, lParam, g_keys->remainingAnswers() });
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// Pulling and plugging while a prompt stands: done through the key folder and announced
// to the thread's windows before the prompt takes its answer; prompts without an answer
// carry out the actions queued before the next answer too.
TEST_F(ScriptedPinpad, KeyActionsHappenAndAreAnnouncedWhileThePromptStands)
{
    const WNDCLASSW windowClass { 0, noticeWindow, 0, 0, GetModuleHandleW(nullptr), nullptr,
        nullptr, nullptr, nullptr, L"z7-notice-window" };
    // If the class is still registered from an earlier test, this call fails and the existing
    // class is used.
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, L"z7-notice-window", L"", WS_OVERLAPPEDWINDOW, 0, 0,
        10, 10, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window);
    g_keys = &keys;
    g_notices.clear();
    constexpr WPARAM kArrival = 0x8000, kRemoval = 0x8004;
    constexpr LPARAM kDeviceChange = 0x219;
    const auto key = VirtualKeys::makeKey("PLW0000000000001", "QT000001");
    keys.plug(kSlot, key);

    // While the label is edited: the key goes, the label answer is still queued.
    keys.queueAnswers({ "pull key 3", "label New" });
    char label[40] = "old";
    // The pull is carried out before the label answer is taken, so the key file is gone while the
    // label is still set.
    EXPECT_EQ(showDialog(6, label), 0u);
    EXPECT_STREQ(label, "New");
    EXPECT_FALSE(vkey::loadKey(kSlot));
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].event, kRemoval);
    EXPECT_EQ(g_notices[0].change, kDeviceChange);
    EXPECT_EQ(g_notices[0].answersLeft, std::vector<std::string> { "label New" });

    // While a confirmation stands: the pulled key comes back; a second plug into the
    // taken slot and a pull of an empty slot are not done and not announced.
    keys.clearLogs();
    keys.queueAnswers({ "plug key 3", "plug key 3", "pull key 9", "confirm" });
    MessageRecord question { L"Delete", L"Sure?", 1 };
    // Only the first plug is done and announced. The second plug into the taken slot and the pull
    // of empty slot 9 are logged with done=0.
    EXPECT_EQ(showDialog(8, &question), 0u);
    EXPECT_EQ(keys.read(kSlot).serial, key.serial);
    ASSERT_EQ(g_notices.size(), 2u);
    EXPECT_EQ(g_notices[1].event, kArrival);
    EXPECT_EQ(g_notices[1].answersLeft,
        (std::vector<std::string> { "plug key 3", "pull key 9", "confirm" }));
    const auto shown = keys.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "action\tline=plug key 3\tdone=1");
    EXPECT_EQ(shown[1], "action\tline=plug key 3\tdone=0");
    EXPECT_EQ(shown[2], "action\tline=pull key 9\tdone=0");

    // A plain message takes no answer but lets the key move to another slot, as a key
    // file of the folder; the answer after the actions stays queued.
    keys.queueAnswers({ "pull key 3", "plug key 4 pulled3.key", "decline" });
    MessageRecord note { L"Note", L"Text", 0 };
    EXPECT_EQ(showDialog(8, &note), 0u);
    EXPECT_EQ(keys.remainingAnswers(), std::vector<std::string> { "decline" });
    EXPECT_EQ(vkey::presentSlots(), std::vector<std::uint32_t> { 4 });
    ASSERT_EQ(g_notices.size(), 4u);
    EXPECT_EQ(g_notices[2].event, kRemoval);
    EXPECT_EQ(g_notices[3].event, kArrival);

    // The class stays registered, and g_keys is reset so that no later notice can reach a freed
    // fixture.
    DestroyWindow(window);
    g_keys = nullptr;
}
