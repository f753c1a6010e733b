// What the management object leaves of a PIN. BankLogin takes the PIN from its caller's
// BSTR: once the caller has wiped and freed its text, no copy of the PIN is left in the
// process, as bytes or as UTF-16 text, whatever the key answered or when the text was
// refused; also when the call came through IDispatch. BankInitUsbkeyPad runs a PIN pad
// library that leaves the new PIN in the block (pin_residue.h): the block reads back
// without PIN bytes once the method returned. The key's answers are injected results,
// so that no PIN reaches the virtual key's files.
#include "manage_bench.h"
#include "manage_clients.h"

#include "com_ptr.h"
#include "pad_records.h"
#include "pin_residue.h"
#include "token_abi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace z7;
using namespace z7::test;

namespace {

constexpr auto kPin = maskedPin("Q7w!Q7w!");
constexpr DISPID kBankLoginId = 4;

com_ptr<IQMXManage> createManage()
{
    com_ptr<IQMXManage> manage;
    EXPECT_EQ(CoCreateInstance(CLSID_QMXManage, nullptr, CLSCTX_INPROC_SERVER, IID_IQMXManage,
                  reinterpret_cast<void**>(manage.put())),
        S_OK);
    return manage;
}

// The PIN as the caller's BSTR, with `tail` after it; wiped before it is freed, so that
// the string cache of the system keeps no copy of the caller's own.
class PinText {
public:
    explicit PinText(const std::wstring& tail = L"")
        : text_(SysAllocStringLen(nullptr, static_cast<UINT>(kPin.size() + tail.size())))
    {
        for (std::size_t i = 0; text_ && i < kPin.size(); ++i)
            text_[i] = static_cast<wchar_t>(static_cast<unsigned char>(kPin.at(i)));
        for (std::size_t i = 0; text_ && i < tail.size(); ++i)
            text_[kPin.size() + i] = tail[i];
    }
    ~PinText()
    {
        SecureZeroMemory(text_, SysStringByteLen(text_));
        SysFreeString(text_);
    }
    PinText(const PinText&) = delete;
    PinText& operator=(const PinText&) = delete;
    BSTR get() const { return text_; }

private:
    BSTR text_;
};

} // namespace

TEST(ManagePinResidue, BankLoginLeavesNoCopyOfTheCallersPin)
{
    struct Case {
        const char* name;
        std::string faults;
        bool keyPlugged;
        std::wstring tail;
        bool throughDispatch;
        LONG result;
    };
    const Case cases[] = {
        { "logged in", "QuillT_Login 0\n", true, L"", false, 0 },
        { "wrong PIN", "QuillT_Login 0xE0110013\n", true, L"", false, -300 },
        { "locked", "QuillT_Login 0xE0110010\n", true, L"", false, -300 },
        { "timed out", "QuillT_Login 0xE011000F\n", true, L"", false, -300 },
        { "no key (the result is left as it was)", "", false, L"", false, 1 },
        { "refused: a letter outside the code page", "", true, L"\u0101", false, -106 },
        { "through IDispatch", "QuillT_Login 0\n", true, L"", true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManageBench bench;
        if (c.keyPlugged)
            bench.keys.plug(1, ManageBench::customerKey());
        bench.keys.setFaults(c.faults);
        com_ptr<IQMXManage> manage = createManage();
        ASSERT_TRUE(manage);
        LONG result = 1;
        {
            const PinText pin(c.tail);
            if (c.throughDispatch) {
                VARIANT argument;
                argument.vt = VT_BSTR;
                argument.bstrVal = pin.get();
                DISPPARAMS parameters { &argument, nullptr, 1, 0 };
                VARIANT answer;
                VariantInit(&answer);
                EXPECT_EQ(manage->Invoke(kBankLoginId, IID_NULL, 0, DISPATCH_METHOD, &parameters,
                              &answer, nullptr, nullptr),
                    S_OK);
                result = answer.vt == VT_I4 ? answer.lVal : 1;
            } else {
                manage->BankLogin(pin.get(), &result);
            }
        }
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(occurrencesInMemory(kPin), 0u);
    }
}

TEST(ManagePinResidue, BankInitUsbkeyPadLeavesNoPinInItsBlock)
{
    // Loaded by its full path first, the leaving pad is the "Z7Pinpad_PLW.dll" that the
    // object's loads by name find.
    LeavingPad pad;
    ASSERT_TRUE(pad.loaded());
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"Z7Pinpad_PLW.dll"), loaded, MAX_PATH);
    ASSERT_EQ(LeavingPad::path(), loaded) << "another PIN pad library is loaded";

    const struct {
        const char* name;
        std::int32_t padResult;
        LONG result;
    } cases[] = {
        { "initialised", 0, 0 },
        { "cancelled", -100, -100 },
        { "timed out", static_cast<std::int32_t>(token::kTimeout), -105 },
        { "failed", static_cast<std::int32_t>(0xE0110006), -300 },
    };
    void* const volatile* lastBlock = pad.lastBlock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManageBench bench;
        bench.keys.plug(1, ManageBench::customerKey());
        com_ptr<IQMXManage> manage = createManage();
        ASSERT_TRUE(manage);
        pad.script({ leavingRun(c.padResult, kPin) });
        LONG result = 1;
        manage->BankInitUsbkeyPad(&result);
        std::uint8_t left[sizeof(PadParam)];
        copyLeftBytes(*lastBlock, left);
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(pad.blocks().size(), 1u);
        PadParam block;
        std::memcpy(&block, left, sizeof block);
        ASSERT_EQ(block.size, sizeof(PadParam)) << "the block's bytes were overwritten";
        ASSERT_EQ(block.useType, static_cast<std::uint32_t>(PadUseInitDevice));
        const std::uint8_t zeros[kPadPinCapacity] = {};
        EXPECT_EQ(std::memcmp(block.pin, zeros, sizeof zeros), 0);
        EXPECT_EQ(block.pinLength, 0);
        EXPECT_EQ(occurrencesInMemory(kPin), 0u);
    }
}
