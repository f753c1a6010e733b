// What the web control leaves of a PIN, after every outcome of its three PIN members,
// called in-process as a page's script host calls them:
// - ChangePin and CustInitCard run a PIN pad library that leaves its PINs in the block
//   (pin_residue.h): the block reads back without PIN bytes once the member returned;
// - CustCheckAndInitCard runs the control's own soft keyboard, typed by a user thread:
//   its block reads back as zeros once the member returned, the field showed only "?",
//   and each character's scrubbing buffer reads back as the scrub fill the moment the
//   field is gone (found in memory while the pad is up, by the header the buffer manager
//   puts in front of it, and read from a hook on the field's destruction);
// - and no copy of a PIN is anywhere in the process, as bytes or as UTF-16 text.
// The virtual key answers the soft keyboard's checks and the format through injected
// results, so that no PIN reaches its files.
#include "buffer_mgr.h"
#include "com_ptr.h"
#include "control_fixture.h"
#include "pad_driver.h"
#include "pad_indicator.h"
#include "pin_residue.h"
#include "plw_qmxusbkey.h"
#include "product_settings.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace z7;
using test::LeavingPadRun;
using test::leavingRun;
using test::PadDriver;

namespace {

constexpr auto kPin = test::maskedPin("Q7w!Q7w!");
constexpr auto kNewPin = test::maskedPin("x9Z#m4Kp");
constexpr std::uint32_t kSlot = 3;

constexpr auto kThreeTriesLeft = static_cast<std::int32_t>(token::kWrongPinBase + 3);
constexpr auto kLocked = static_cast<std::int32_t>(token::kWrongPinBase);
constexpr auto kTimedOut = static_cast<std::int32_t>(token::kTimeout);
constexpr std::int32_t kOtherFailure = static_cast<std::int32_t>(0xE0110006);

// The header the scrubbing buffer manager puts in front of one held character.
struct HeldBuffer {
    const std::uint8_t* chars;
    char held;
};

// Calls `visit` for every committed read-write private region with its start, a copy of
// a piece of it and the number of positions of that piece to look at (the copy holds a
// little more, so that nothing that starts in the piece is cut off). The copy is made
// in memory of its own, which is not visited.
template <typename Visit> void eachPrivatePiece(Visit visit)
{
    constexpr std::size_t piece = 1 << 20, more = 512;
    auto* copy = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, piece + more, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!copy)
        return;
    MEMORY_BASIC_INFORMATION info {};
    for (auto* at = static_cast<std::uint8_t*>(nullptr);
         VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<std::uint8_t*>(info.BaseAddress) + info.RegionSize) {
        if (info.State != MEM_COMMIT || info.Type != MEM_PRIVATE || info.Protect != PAGE_READWRITE
            || info.AllocationBase == copy)
            continue;
        const auto* base = static_cast<const std::uint8_t*>(info.BaseAddress);
        for (std::size_t offset = 0; offset < info.RegionSize; offset += piece) {
            SIZE_T got = 0;
            if (ReadProcessMemory(GetCurrentProcess(), base + offset, copy,
                    std::min(piece + more, info.RegionSize - offset), &got))
                visit(base + offset, copy, static_cast<std::size_t>(got),
                    std::min<std::size_t>(got, piece));
        }
    }
    VirtualFree(copy, 0, MEM_RELEASE);
}

// The one-character buffers, made by a buffer manager that lives in `module`, that now
// hold a character of `pin`.
template <std::size_t N>
std::vector<HeldBuffer> heldCharacters(HMODULE module, const test::MaskedPin<N>& pin)
{
    std::vector<HeldBuffer> found;
    const auto inModule = [module](const void* address) {
        MEMORY_BASIC_INFORMATION info {};
        return VirtualQuery(address, &info, sizeof info) == sizeof info
            && info.AllocationBase == module;
    };
    constexpr std::size_t header = sizeof(LGN::CLgnStringData);
    eachPrivatePiece([&](const std::uint8_t* base, const std::uint8_t* bytes, std::size_t size,
                         std::size_t starts) {
        for (std::size_t at = 0; at < starts && at + header + 2 <= size;
             at += alignof(LGN::CLgnStringData)) {
            LGN::CLgnStringData data;
            std::memcpy(&data, bytes + at, header);
            if (data.nDataLength != 1 || data.nAllocLength != 7 || data.nRefs != 1
                || data.nCharSize != 1 || bytes[at + header + 1] != 0)
                continue;
            const char c = static_cast<char>(bytes[at + header]);
            bool ofPin = false;
            for (std::size_t i = 0; i < N; ++i)
                ofPin = ofPin || pin.at(i) == c;
            if (ofPin && inModule(data.pStringMgr))
                found.push_back({ base + at + header, c });
        }
    });
    return found;
}

// The soft keyboard's block while the pad is up: the fields CustCheckAndInitCard sets.
// The calling thread's own stack, where the pattern is made, is left out.
void* checkPinBlock(std::uint32_t slot)
{
    MEMORY_BASIC_INFORMATION stack {};
    VirtualQuery(&stack, &stack, sizeof stack);
    const auto low = reinterpret_cast<ULONG_PTR>(stack.AllocationBase);
    const auto high = reinterpret_cast<ULONG_PTR>(stack.BaseAddress) + stack.RegionSize;
    PadParam wanted {};
    wanted.size = sizeof(PadParam);
    wanted.keyWidth = 32;
    wanted.keyHeight = 28;
    wanted.flags = kPadFlagCloseKeys;
    wanted.useType = PadUseCheckPin;
    wanted.verifyArg1 = slot;
    wanted.minPinLength = kPadMinPin;
    wanted.maxPinLength = kPadMaxPin;
    constexpr std::size_t head = offsetof(PadParam, pinLength);
    std::vector<void*> found;
    eachPrivatePiece([&](const std::uint8_t* base, const std::uint8_t* bytes, std::size_t size,
                         std::size_t starts) {
        for (std::size_t at = 0; at < starts && at + sizeof(PadParam) <= size; ++at)
            if (bytes[at] == wanted.size && std::memcmp(bytes + at, &wanted, head) == 0
                && (reinterpret_cast<ULONG_PTR>(base + at) < low
                    || reinterpret_cast<ULONG_PTR>(base + at) >= high))
                found.push_back(const_cast<std::uint8_t*>(base + at));
    });
    return found.size() == 1 ? found[0] : nullptr;
}

// The scrub fill that a freed buffer of the manager holds, from its first byte on.
bool isScrubFill(const std::uint8_t* bytes, std::size_t count)
{
    std::uint8_t v = bytes[0];
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != v)
            return false;
        v = static_cast<std::uint8_t>(
            v + (reinterpret_cast<std::uintptr_t>(bytes + i) + 1) % 16 + 17);
    }
    return true;
}

// The held characters of each showing of the pad, found while it is up, and what their
// buffers hold once the field that held them is destroyed (read on that thread, from a
// hook called as the field's WM_DESTROY returns).
class HeldCharacterWatch {
public:
    HeldCharacterWatch()
    {
        t_watch = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, afterMessage, nullptr, GetCurrentThreadId());
    }
    ~HeldCharacterWatch()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        t_watch = nullptr;
    }
    HeldCharacterWatch(const HeldCharacterWatch&) = delete;
    HeldCharacterWatch& operator=(const HeldCharacterWatch&) = delete;
    bool hooked() const { return hook_ != nullptr; }

    // Called by the user's thread once a PIN is typed into `field`.
    void watch(HWND field, std::vector<HeldBuffer> buffers)
    {
        const std::lock_guard lock(mutex_);
        fields_[field] = std::move(buffers);
    }

    struct Showing {
        std::size_t buffers = 0;
        std::size_t scrubbed = 0;
        bool destroyed = false;
    };
    std::vector<Showing> showings() const
    {
        const std::lock_guard lock(mutex_);
        std::vector<Showing> out;
        for (const auto& [field, showing] : seen_)
            out.push_back(showing);
        for (const auto& [field, buffers] : fields_)
            out.push_back({ buffers.size(), 0, false });
        return out;
    }

private:
    static LRESULT CALLBACK afterMessage(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_DESTROY && t_watch)
            t_watch->destroyed(message->hwnd);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    void destroyed(HWND window)
    {
        const std::lock_guard lock(mutex_);
        const auto field = fields_.find(window);
        if (field == fields_.end())
            return;
        Showing showing { field->second.size(), 0, true };
        for (const HeldBuffer& buffer : field->second)
            showing.scrubbed += isScrubFill(buffer.chars, 7) ? 1 : 0;
        seen_[window] = showing;
        fields_.erase(field);
    }

    static inline thread_local HeldCharacterWatch* t_watch = nullptr;
    HHOOK hook_ = nullptr;
    mutable std::mutex mutex_;
    std::map<HWND, std::vector<HeldBuffer>> fields_;
    std::map<HWND, Showing> seen_;
};

class ControlPinResidue : public test::ControlTest {
protected:
    void SetUp() override
    {
        settings.setInstallPath(test::binFolder());
        ControlTest::SetUp();
    }

    void plugKey(std::uint8_t tries)
    {
        auto key = test::VirtualKeys::makeKey("PLW0000000000033", "QT000033");
        key.tries = tries;
        key.languageIndex = 1;
        keys.plug(kSlot, key);
    }

    test::SavedProductSettings settings;
    test::VirtualKeys keys;
};

// The PIN members that run the outside library, which leaves the PINs in the block.
TEST_F(ControlPinResidue, ChangePinAndCustInitCardLeaveNoPinBehind)
{
    // Loaded by its full path first, the leaving pad is the "Z7Pinpad_PLW.dll" that the
    // control's loads by name find.
    test::LeavingPad pad;
    ASSERT_TRUE(pad.loaded());
    ASSERT_EQ(test::LeavingPad::path(), [] {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(GetModuleHandleW(L"Z7Pinpad_PLW.dll"), path, MAX_PATH);
        return std::wstring(path);
    }()) << "another PIN pad library is loaded";

    using Member = HRESULT (IQMXUSBKey::*)(LONG*);
    struct Case {
        const char* name;
        Member member;
        LeavingPadRun run;
        std::uint8_t tries;
        LONG result;
    };
    const auto noSecond = static_cast<const test::MaskedPin<0>*>(nullptr);
    const Case cases[] = {
        { "change", &IQMXUSBKey::ChangePin, leavingRun(0, kPin, &kNewPin), 6, 0 },
        { "change cancelled", &IQMXUSBKey::ChangePin, leavingRun(-100, kPin, &kNewPin), 6, -100 },
        { "change wrong PIN", &IQMXUSBKey::ChangePin, leavingRun(kThreeTriesLeft, kPin, &kNewPin),
            3, -203 },
        { "change locks", &IQMXUSBKey::ChangePin, leavingRun(kLocked, kPin, &kNewPin), 0, -221 },
        { "change times out", &IQMXUSBKey::ChangePin, leavingRun(kTimedOut, kPin, &kNewPin), 6,
            -105 },
        { "initialise", &IQMXUSBKey::CustInitCard, leavingRun(0, kNewPin, noSecond), 6, 0 },
        { "initialise cancelled", &IQMXUSBKey::CustInitCard, leavingRun(-100, kNewPin, noSecond), 6,
            -100 },
        { "initialise times out", &IQMXUSBKey::CustInitCard,
            leavingRun(kTimedOut, kNewPin, noSecond), 6, -105 },
        { "initialise fails", &IQMXUSBKey::CustInitCard,
            leavingRun(kOtherFailure, kNewPin, noSecond), 6, -300 },
    };
    void* const volatile* lastBlock = pad.lastBlock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugKey(c.tries);
        pad.script({ c.run });
        LONG result = 1;
        (control.get()->*c.member)(&result);
        std::uint8_t left[sizeof(PadParam)];
        test::copyLeftBytes(*lastBlock, left);
        ASSERT_EQ(pad.blocks().size(), 1u);
        PadParam block;
        std::memcpy(&block, left, sizeof block);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(block.size, sizeof(PadParam)) << "the block's bytes were overwritten";
        ASSERT_EQ(block.verifyArg1, kSlot);
        const std::uint8_t zeros[kPadPinCapacity] = {};
        EXPECT_EQ(std::memcmp(block.pin, zeros, sizeof zeros), 0);
        EXPECT_EQ(std::memcmp(block.secondPin, zeros, sizeof zeros), 0);
        EXPECT_EQ(block.pinLength, 0);
        EXPECT_EQ(test::occurrencesInMemory(kPin), 0u);
        EXPECT_EQ(test::occurrencesInMemory(kNewPin), 0u);
    }
}

// CustCheckAndInitCard on its own soft keyboard: every way the PIN entry ends.
TEST_F(ControlPinResidue, CustCheckAndInitCardLeavesNoPinBehind)
{
    enum class Ending { Ok, Cancel, WrongThenCancel, Blocked };
    struct Case {
        const char* name;
        std::string faults;
        Ending ending;
        LONG result;
    };
    const Case cases[] = {
        { "verified and formatted", "QuillT_Login 0\nQuillT_InitToken 0\n", Ending::Ok, 0 },
        { "cancelled", "", Ending::Cancel, -100 },
        { "wrong PIN, then cancelled", "QuillT_Login 0xE0110013\n", Ending::WrongThenCancel, -100 },
        { "blocked", "QuillT_Login 0xE0110010\n", Ending::Blocked, -300 },
        { "timed out", "QuillT_Login 0xE011000F\n", Ending::Ok, -105 },
        { "format fails", "QuillT_Login 0\nQuillT_InitToken 0xE0110006\n", Ending::Ok, -300 },
    };
    const HMODULE module = GetModuleHandleW(L"plw_qmxusbkey.dll");
    ASSERT_TRUE(module);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugKey(6);
        keys.setFaults(c.faults);
        HeldCharacterWatch watch;
        ASSERT_TRUE(watch.hooked());
        std::atomic<void*> blockAddress { nullptr };
        std::vector<std::wstring> fieldTexts;

        // One showing: type the PIN, note what is held, then end it as `ok` says.
        const auto show = [&](bool ok) {
            const PadDriver pad(test::waitForPad());
            ASSERT_TRUE(pad.window());
            ASSERT_TRUE(pad.type(kPin));
            const HWND field = GetDlgItem(pad.window(), web::pad_control::kField);
            fieldTexts.push_back(test::windowText(field));
            watch.watch(field, heldCharacters(module, kPin));
            if (!blockAddress)
                blockAddress = checkPinBlock(kSlot);
            pad.click(ok ? web::pad_control::kOk : web::pad_control::kCancel);
        };
        auto user = std::async(std::launch::async, [&] {
            switch (c.ending) {
            case Ending::Ok:
                show(true);
                break;
            case Ending::Cancel:
                show(false);
                break;
            case Ending::WrongThenCancel:
                show(true);
                test::readAndCloseInfo(test::waitForInfo());
                show(false);
                break;
            case Ending::Blocked:
                show(true);
                test::readAndCloseInfo(test::waitForInfo());
                break;
            }
        });
        LONG result = 1;
        control->CustCheckAndInitCard(&result);
        std::uint8_t left[sizeof(PadParam)] = {};
        void* const block = blockAddress;
        if (block)
            test::copyLeftBytes(block, left);
        user.wait();
        EXPECT_EQ(result, c.result);

        ASSERT_TRUE(block) << "the block was not found while the pad was up";
        const std::uint8_t zeros[sizeof(PadParam)] = {};
        EXPECT_EQ(std::memcmp(left, zeros, sizeof left), 0) << "the block is wiped";
        for (const std::wstring& text : fieldTexts)
            EXPECT_EQ(text, std::wstring(kPin.size(), L'?'));
        const auto showings = watch.showings();
        EXPECT_EQ(showings.size(), c.ending == Ending::WrongThenCancel ? 2u : 1u);
        for (const auto& showing : showings) {
            EXPECT_EQ(showing.buffers, kPin.size()) << "one buffer per character held";
            EXPECT_TRUE(showing.destroyed);
            EXPECT_EQ(showing.scrubbed, showing.buffers) << "every buffer scrubbed as it was freed";
        }
        EXPECT_EQ(test::occurrencesInMemory(kPin), 0u);
    }
}

} // namespace
