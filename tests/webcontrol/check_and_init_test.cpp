// CustCheckAndInitCard from an early-bound C++ client: the control's own soft keyboard
// asks for the key's PIN (typed by a driver thread, as a user clicks), the key checks it
// and is formatted with it.
#include "cert_logic.h"
#include "cert_store.h"
#include "com_ptr.h"
#include "control_fixture.h"
#include "pad_driver.h"
#include "pad_indicator.h"
#include "plw_qmxusbkey.h"
#include "product_settings.h"
#include "store_links.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

using namespace z7;
using test::PadDriver;

namespace {

// PINs of their own: the virtual key's files and calls leave copies of these in the
// process, which must not meet the memory searches of the pad's tests.
constexpr auto kKeyPin = test::maskedPin("hT4&mW9c");
constexpr auto kWrongPin = test::maskedPin("Lq2!zR8k");
// The key's PIN as the key file holds it (the virtual key is not the test's secret).
constexpr char kKeyPinText[] = "hT4&mW9c";

class CheckAndInitTest : public test::ControlTest {
protected:
    void SetUp() override
    {
        settings.setInstallPath(test::binFolder());
        ControlTest::SetUp();
    }
    void TearDown() override
    {
        ControlTest::TearDown();
        removeCertificates(kProviderName, kStorePersonal, nullptr, 0);
        removeCertificates(kProviderName, kStoreSm2, nullptr, 0);
    }

    // A key in slot 3 with `tries` tries left, language index `language`, an RSA
    // certificate on its exchange pair and an SM2 one on its signature pair, registered
    // into "MY" and "PLWBankSM2".
    void plugRegisteredKey(std::uint8_t tries, std::uint16_t language = 1)
    {
        auto key = test::VirtualKeys::makeKey("PLW0000000000031", "QT000031");
        key.pin = kKeyPinText;
        key.tries = tries;
        key.languageIndex = language;
        key.containers
            = { { "PLW-RSA-0031", { { 6, 2, 0, 0, 1 }, test::readFixture(L"rsa1024.der") },
                { { 6, 2, 0, 0, 2 }, test::readFixture(L"sm2.der") } } };
        keys.plug(3, key);
        LONG result = 1;
        ASSERT_EQ(control->RegisterCert(&result), S_OK);
        ASSERT_EQ(linksOf(L"MY"), 1u);
        ASSERT_EQ(linksOf(L"PLWBankSM2"), 1u);
        keys.clearLogs();
    }

    static std::size_t linksOf(const wchar_t* store)
    {
        const auto links = test::storeLinks(store);
        return static_cast<std::size_t>(std::count_if(links.begin(), links.end(),
            [](const test::StoreLink& l) { return vkey::narrow(l.provider) == kProviderName; }));
    }

    // Calls the member while `drive` plays the user on another thread; returns the
    // HRESULT, with the result and the error text.
    HRESULT call(const std::function<void()>& drive, LONG& result, std::wstring& text)
    {
        // After the user's part, anything still open (a failed drive) is cancelled, so
        // that a failing test ends.
        std::atomic<bool> returned { false };
        auto user = std::async(std::launch::async, [&drive, &returned] {
            drive();
            const auto deadline = test::Clock::now() + std::chrono::seconds(5);
            while (!returned && test::Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            while (!returned) {
                if (HWND left = test::waitForWindow(
                        GetCurrentProcessId(),
                        [](HWND w) { return test::isPadWindow(w) || test::isInfoWindow(w); },
                        std::chrono::milliseconds(100))) {
                    ADD_FAILURE() << "a window was left open";
                    PostMessageW(left, WM_COMMAND, IDCANCEL, 0);
                    test::waitUntilGone(left);
                }
            }
        });
        result = 12345;
        const HRESULT hr = control->CustCheckAndInitCard(&result);
        returned = true;
        user.wait();
        text.clear();
        com_ptr<IErrorInfo> error;
        if (hr != S_OK && GetErrorInfo(0, error.put()) == S_OK) {
            unique_bstr description;
            error->GetDescription(description.put());
            text = description.get() ? description.get() : L"";
        }
        return hr;
    }

    std::size_t callsStartingWith(const std::string& prefix) const
    {
        const auto calls = keys.calls();
        return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(),
            [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    test::SavedProductSettings settings;
    test::VirtualKeys keys;
};

} // namespace

TEST_F(CheckAndInitTest, WrongPinThenTheRightOneFormatsTheKeyWithIt)
{
    plugRegisteredKey(4);
    std::wstring triesShown, caption;
    LONG result = 0;
    std::wstring text;
    const HRESULT hr = call(
        [&] {
            const PadDriver first(test::waitForPad());
            caption = test::windowText(first.window());
            first.type(kWrongPin);
            first.click(web::pad_control::kOk);
            triesShown = test::readAndCloseInfo(test::waitForInfo());
            const PadDriver second(test::waitForPad());
            second.type(kKeyPin);
            second.click(web::pad_control::kOk);
        },
        result, text);
    EXPECT_EQ(hr, S_OK) << vkey::narrow(text);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(caption, L"Verify PIN") << "the key's language, English";
    EXPECT_EQ(triesShown, L"Wrong PIN. You have 3 tries left.");
    EXPECT_EQ(callsStartingWith("QuillT_Login slot=3 user=0 length=8"), 2u);
    EXPECT_EQ(callsStartingWith("QuillT_InitToken slot=3"), 1u);

    const auto key = keys.read(3);
    EXPECT_EQ(key.pin, kKeyPinText) << "the PIN just verified is the new user PIN";
    EXPECT_EQ(key.tries, key.maxTries);
    EXPECT_TRUE(key.containers.empty()) << "formatted";
    EXPECT_EQ(linksOf(L"MY"), 0u);
    EXPECT_EQ(linksOf(L"PLWBankSM2"), 0u) << "both stores cleaned";
}

TEST_F(CheckAndInitTest, BlockedPinIsOtherErrorAndNoFormat)
{
    plugRegisteredKey(1);
    std::wstring blocked;
    LONG result = 0;
    std::wstring text;
    const HRESULT hr = call(
        [&] {
            const PadDriver pad(test::waitForPad());
            pad.type(kWrongPin);
            pad.click(web::pad_control::kOk);
            blocked = test::readAndCloseInfo(test::waitForInfo());
        },
        result, text);
    EXPECT_EQ(hr, static_cast<HRESULT>(-300));
    EXPECT_EQ(result, -300);
    EXPECT_EQ(text, L"Other error.");
    EXPECT_EQ(blocked, L"Your PIN is blocked. Please contact your bank.");
    EXPECT_EQ(callsStartingWith("QuillT_InitToken"), 0u);
    const auto key = keys.read(3);
    EXPECT_EQ(key.tries, 0);
    EXPECT_EQ(key.containers.size(), 1u) << "not formatted";
    EXPECT_EQ(linksOf(L"MY"), 1u);
    EXPECT_EQ(linksOf(L"PLWBankSM2"), 1u);
}

TEST_F(CheckAndInitTest, CancelIsMinus100InTheKeysLanguage)
{
    plugRegisteredKey(6, 0); // zh_CN
    std::wstring caption;
    LONG result = 0;
    std::wstring text;
    const HRESULT hr = call(
        [&] {
            const PadDriver pad(test::waitForPad());
            caption = test::windowText(pad.window());
            pad.type(kKeyPin);
            pad.click(web::pad_control::kCancel);
        },
        result, text);
    EXPECT_EQ(hr, static_cast<HRESULT>(-100));
    EXPECT_EQ(result, -100);
    EXPECT_EQ(text, L"The operation canceled.");
    EXPECT_EQ(caption, L"验证口令");
    EXPECT_EQ(callsStartingWith("QuillT_Login"), 0u);
    EXPECT_EQ(keys.read(3).containers.size(), 1u);
    EXPECT_EQ(linksOf(L"MY"), 1u);
}

TEST_F(CheckAndInitTest, TwoKeysFailBeforeAnyWindowIsMade)
{
    plugRegisteredKey(6);
    keys.plug(4, test::VirtualKeys::makeKey("PLW0000000000032", "QT000032"));
    static int created = 0;
    created = 0;
    HHOOK hook = SetWindowsHookExW(
        WH_CBT,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (code == HCBT_CREATEWND)
                ++created;
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    LONG result = 0;
    const HRESULT hr = control->CustCheckAndInitCard(&result);
    const int createdByTheCall = created;
    // The hook does see a window being made.
    HWND probe = CreateWindowExW(
        0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(probe);
    UnhookWindowsHookEx(hook);
    EXPECT_GT(created, createdByTheCall);
    EXPECT_EQ(hr, static_cast<HRESULT>(-104));
    EXPECT_EQ(createdByTheCall, 0) << "no window was made";
    EXPECT_EQ(callsStartingWith("QuillT_GetDeviceInfo"), 0u);
    EXPECT_EQ(callsStartingWith("QuillT_Login"), 0u);
}
