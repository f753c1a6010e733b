// A PIN pad library for residue tests (built as <bin>\leaving\Z7Pinpad_PLW.dll): every
// Pinpad_Indicator call takes the next run the test queued, writes its PINs into the
// caller's parameter block, leaves them there and answers the run's result. A library
// is free to do so; what stays in the block afterwards is the caller's to wipe. It calls
// no token function, so that the PINs reach no other module. The PINs come masked from
// the test and are unmasked only into the block.
#include "pad_records.h"
#include "pin_residue.h"
#include "token_abi.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

using namespace z7;

namespace {

constexpr std::size_t kMaxRuns = 16;
constexpr std::size_t kMaxBlocks = 64;
constexpr std::size_t kMaxMessages = 32;
constexpr std::size_t kMessageChars = 512;

test::LeavingPadRun g_runs[kMaxRuns];
std::size_t g_runCount = 0;
std::size_t g_nextRun = 0;
void* g_blocks[kMaxBlocks];
std::size_t g_blockCount = 0;
std::int32_t g_dialogs = 0;
wchar_t g_messages[kMaxMessages][kMessageChars];
std::size_t g_messageCount = 0;

const PadKey kNoKeys[] = { { pad_key::kEndMark, pad_key::kEndMark, 0, 0, 0, 0, 0, {} } };

void unmaskInto(std::uint8_t* field, const std::uint8_t* masked, std::size_t length)
{
    for (std::size_t i = 0; i < length && i < kPadPinCapacity; ++i)
        field[i] = static_cast<std::uint8_t>(masked[i] ^ test::kPinMask);
}

struct MessageRecord {
    const wchar_t* caption;
    const wchar_t* message;
    std::uint32_t confirm;
};

} // namespace

extern "C" {

// The block of the last run, for a test to read the moment the caller returned.
void* LeavingPad_LastBlock = nullptr;

std::int32_t Z7_CALL Pinpad_Indicator(std::uintptr_t, void*, const PadKey*, void* block)
{
    if (!block || g_nextRun >= g_runCount)
        return static_cast<std::int32_t>(token::kUserCancelled);
    const test::LeavingPadRun& run = g_runs[g_nextRun++];
    auto* param = static_cast<PadParam*>(block);
    unmaskInto(param->pin, run.pin, run.pinLength);
    unmaskInto(param->secondPin, run.secondPin, run.secondPinLength);
    param->pinLength = run.pinLength;
    param->defaultPinEntered = run.defaultPinEntered;
    if (g_blockCount < kMaxBlocks)
        g_blocks[g_blockCount++] = block;
    LeavingPad_LastBlock = block;
    return run.result;
}

const PadKey* Z7_CALL Pinpad_GetKeyInfo(std::uint32_t) { return kNoKeys; }

std::int32_t Z7_CALL Pinpad_Param(const std::uint32_t*, std::uint32_t) { return 0; }

std::int32_t Z7_CALL Pinpad_ShowDialog(std::uint32_t number, void* record)
{
    ++g_dialogs;
    if (number == 8 && record && g_messageCount < kMaxMessages) {
        const auto* shown = static_cast<const MessageRecord*>(record);
        const wchar_t* text = shown->message ? shown->message : L"";
        wcsncpy(g_messages[g_messageCount], text, kMessageChars - 1);
        g_messages[g_messageCount][kMessageChars - 1] = L'\0';
        ++g_messageCount;
    }
    return 0;
}

std::int32_t Z7_CALL Pinpad_MLGetText(
    const wchar_t*, const wchar_t* key, wchar_t* buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return 0;
    wcsncpy(buffer, key ? key : L"", size - 1);
    buffer[size - 1] = L'\0';
    return 0;
}

std::int32_t Z7_CALL Pinpad_MLChangeDlgRes(const wchar_t*, HWND) { return 0; }
std::int32_t Z7_CALL Pinpad_CreateKeyEx() { return 0; }
std::int32_t Z7_CALL Pinpad_VerifyData() { return 0; }
std::int32_t Z7_CALL Pinpad_ParsePLWXML() { return 0; }

void Z7_CALL LeavingPad_Script(const test::LeavingPadRun* runs, std::uint32_t count)
{
    g_runCount = 0;
    for (std::uint32_t i = 0; runs && i < count && g_runCount < kMaxRuns; ++i)
        g_runs[g_runCount++] = runs[i];
    g_nextRun = 0;
    g_blockCount = 0;
    g_dialogs = 0;
    g_messageCount = 0;
    LeavingPad_LastBlock = nullptr;
}

std::uint32_t Z7_CALL LeavingPad_Blocks(void** blocks, std::uint32_t capacity)
{
    std::uint32_t n = 0;
    for (; blocks && n < capacity && n < g_blockCount; ++n)
        blocks[n] = g_blocks[n];
    return n;
}

std::int32_t Z7_CALL LeavingPad_Dialogs() { return g_dialogs; }

std::int32_t Z7_CALL LeavingPad_Message(std::uint32_t index, wchar_t* text, std::uint32_t size)
{
    if (index >= g_messageCount || !text || size == 0)
        return 0;
    wcsncpy(text, g_messages[index], size - 1);
    text[size - 1] = L'\0';
    return 1;
}

} // extern "C"
