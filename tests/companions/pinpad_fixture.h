// The PIN pad library and the token library, loaded by name and resolved as the suite
// binds them, over a private folder of virtual keys.
#pragma once

#include "pad_dialogs.h"
#include "pad_records.h"
#include "token_abi.h"
#include "vkey_fixture.h"
#include "win_handles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace z7::test {

using Pinpad_Param_fn = std::uint32_t(Z7_CALL*)(const std::uint32_t* value, std::uint32_t option);
using Pinpad_GetKeyInfo_fn = const PadKey*(Z7_CALL*)(std::uint32_t layout);
using Pinpad_Indicator_fn = std::uint32_t(Z7_CALL*)(
    std::uintptr_t reserved, void* tokenFunction, const PadKey* keys, void* block);
using Pinpad_ShowDialog_fn = std::uint32_t(Z7_CALL*)(std::uint32_t number, void* record);
using Pinpad_MLGetText_fn = std::uint32_t(Z7_CALL*)(
    const wchar_t* section, const wchar_t* key, wchar_t* buffer, std::uint32_t size);
using Pinpad_MLChangeDlgRes_fn = std::uint32_t(Z7_CALL*)(const wchar_t* dialogName, HWND window);
using Pinpad_Unoffered_fn = std::uint32_t(Z7_CALL*)();

// Records of Pinpad_ShowDialog as the suite lays them out.
using KeyInfoRecord = PadKeyInfoRecord;
using MessageRecord = PadMessageRecord;
using ModeRecord = PadModeRecord;

// Every test plugs its key into this slot, and makeBlock puts it in verifyArg1; the logs show it
// as slot=3.
inline constexpr std::uint32_t kSlot = 3;
inline constexpr std::uint32_t kPadCancelled = token::kPadCancelled;
// The library's result for a refused argument, as the tests expect it.
inline constexpr std::uint32_t kBadParameter = 0xE0110002;

class PinpadTest : public ::testing::Test {
protected:
    // Both libraries are loaded by file name and their exports resolved. The ASSERTs end the test
    // on any missing one, so test bodies call the pointers without null checks. The token entries
    // stay void* because they are only handed on to the indicator as its token function.
    void SetUp() override
    {
        pad.reset(LoadLibraryW(L"Z7Pinpad_PLW.dll"));
        token.reset(LoadLibraryW(L"Z7Token_PLW.dll"));
        ASSERT_TRUE(pad && token);
        param = procAddress<Pinpad_Param_fn>(pad.get(), "Pinpad_Param");
        getKeyInfo = procAddress<Pinpad_GetKeyInfo_fn>(pad.get(), "Pinpad_GetKeyInfo");
        indicator = procAddress<Pinpad_Indicator_fn>(pad.get(), "Pinpad_Indicator");
        showDialog = procAddress<Pinpad_ShowDialog_fn>(pad.get(), "Pinpad_ShowDialog");
        getText = procAddress<Pinpad_MLGetText_fn>(pad.get(), "Pinpad_MLGetText");
        changeDlgRes = procAddress<Pinpad_MLChangeDlgRes_fn>(pad.get(), "Pinpad_MLChangeDlgRes");
        ASSERT_TRUE(param && getKeyInfo && indicator && showDialog && getText && changeDlgRes);
        login = procAddress<void*>(token.get(), "QuillT_Login");
        changePin = procAddress<void*>(token.get(), "QuillT_ChangePin");
        initToken = procAddress<void*>(token.get(), "QuillT_InitToken");
        manTokenParam = procAddress<QuillT_ManTokenParam_fn>(token.get(), "QuillT_ManTokenParam");
        ASSERT_TRUE(login && changePin && initToken && manTokenParam);
    }

    // With the default option 1 the value is taken as an LCID unchanged. A failed ASSERT here
    // returns only from this helper, but it still marks the test failed.
    void setLanguage(std::uint32_t value, std::uint32_t option = 1)
    {
        ASSERT_EQ(param(&value, option), 0u);
    }

    // The block as a binding prepares it: size, library settings, slot, user, lengths,
    // and PIN fields holding junk that must not survive a run.
    template <typename Block>
    static Block makeBlock(PadUseType use, std::uint32_t user = token::kUserPin)
    {
        // The block starts zeroed; the fields below are then set as a binding would set them.
        Block block {};
        block.size = sizeof(Block);
        block.librarySetting14 = 1;
        block.librarySetting15 = 7;
        block.librarySetting20 = 500;
        // The flag is added to the zeroed flags, not assigned, so it keeps any other bits a caller
        // might set.
        block.flags |= kPadFlagCloseKeys;
        block.useType = use;
        block.verifyArg2 = user;
        block.verifyArg1 = kSlot;
        block.minPinLength = kPadMinPin;
        block.maxPinLength = kPadMaxPin;
        // pinLength 0x55 and the 0xAA and 0xBB fills are junk. pinFieldsZero can only pass if the
        // library cleared them.
        block.pinLength = 0x55;
        std::memset(block.pin, 0xAA, sizeof block.pin);
        std::memset(block.secondPin, 0xBB, sizeof block.secondPin);
        return block;
    }

    // Checks the first kPadPinCapacity bytes of both PIN fields, then the length.
    template <typename Block> static bool pinFieldsZero(const Block& block)
    {
        for (std::size_t i = 0; i < kPadPinCapacity; ++i)
            if (block.pin[i] || block.secondPin[i])
                return false;
        return block.pinLength == 0;
    }

    // Any use other than check or change gets the initialise function.
    void* tokenFunctionFor(PadUseType use) const
    {
        return use == PadUseCheckPin ? login : use == PadUseChangePin ? changePin : initToken;
    }

    // The token function follows from the block's use, and the key table from the layout; Full is
    // the default.
    template <typename Block>
    std::uint32_t runPad(Block& block, std::uint32_t layout = pad_key::Full)
    {
        return indicator(0, tokenFunctionFor(static_cast<PadUseType>(block.useType)),
            getKeyInfo(layout), &block);
    }

    // The last line of the shown log, or an empty string when nothing was shown.
    std::string lastShown() const
    {
        const auto lines = keys.shown();
        return lines.empty() ? std::string() : lines.back();
    }

    // Whether calls.log holds a line that is `call` or starts with it and a blank.
    bool called(const std::string& call) const
    {
        // Starts-with test through rfind at 0. The added blank keeps a longer name with the same
        // start from matching.
        for (const auto& line : keys.calls())
            if (line == call || line.rfind(call + " ", 0) == 0)
                return true;
        return false;
    }

    // The virtual key folder whose logs, answers and key files the tests read and set.
    VirtualKeys keys;
    unique_hmodule pad;
    unique_hmodule token;
    Pinpad_Param_fn param = nullptr;
    Pinpad_GetKeyInfo_fn getKeyInfo = nullptr;
    Pinpad_Indicator_fn indicator = nullptr;
    Pinpad_ShowDialog_fn showDialog = nullptr;
    Pinpad_MLGetText_fn getText = nullptr;
    Pinpad_MLChangeDlgRes_fn changeDlgRes = nullptr;
    void* login = nullptr;
    void* changePin = nullptr;
    void* initToken = nullptr;
    QuillT_ManTokenParam_fn manTokenParam = nullptr;
};

} // namespace z7::test
