// Soak of the two COM servers in one 64-bit host process: every member of the web key
// control (plw_qmxusbkey.QMXUSBKey) and of the bank management object
// (plw_qmxmanage.QMXManage) called a thousand times through IDispatch, as a script host
// calls them, against a virtual key; the PIN pad's prompts answered from its scripted
// queue, the control's soft keyboard typed by a second thread as a user clicks. The
// probe measures this process after a warm-up, between the members and at the end.
//
//   z7_com_soak.exe <fixture folder> [calls per member] [warm-up calls] [member]
//
// With a member's label (or part of it) only the members so named are called.
//
// Both servers must be registered (64-bit regsvr32) and the companions beside them.

#include "com_ptr.h"
#include "dispatch_call.h"
#include "pad_driver.h"
#include "pad_indicator.h"
#include "perf_support.h"
#include "product_settings.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace z7;
using perf::createByProgId;
using perf::dispatchId;
using perf::invoke;

constexpr char kPin[] = "52525252";
constexpr auto kMaskedPin = test::maskedPin("52525252");
constexpr wchar_t kProductKey[] = L"SoftWare\\Korvanet\\193Z7_PLW";

// A registry value of HKEY_LOCAL_MACHINE set for the run and put back afterwards.
class TemporaryValue {
public:
    TemporaryValue(const wchar_t* name, const wchar_t* text)
        : name_(name)
    {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0,
            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key_.put(), nullptr);
        DWORD size = 0;
        existed_ = RegQueryValueExW(key_.get(), name_, nullptr, nullptr, nullptr, &size)
            == ERROR_SUCCESS;
        if (!existed_)
            RegSetValueExW(key_.get(), name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
    ~TemporaryValue()
    {
        if (!existed_)
            RegDeleteValueW(key_.get(), name_);
    }
    TemporaryValue(const TemporaryValue&) = delete;
    TemporaryValue& operator=(const TemporaryValue&) = delete;

private:
    unique_hkey key_;
    const wchar_t* name_;
    bool existed_ = false;
};

// The user at the soft keyboard: for every pad this process shows, types the key's PIN
// and confirms, or cancels, as the next call asks.
class PadUser {
public:
    PadUser()
        : thread_([this] { run(); })
    {
    }
    ~PadUser()
    {
        stop_ = true;
        thread_.join();
    }
    PadUser(const PadUser&) = delete;
    PadUser& operator=(const PadUser&) = delete;
    void confirmNext(bool confirm) { confirm_ = confirm; }

private:
    void run()
    {
        const DWORD pid = GetCurrentProcessId();
        while (!stop_) {
            HWND pad = test::waitForWindow(pid, test::isPadWindow, std::chrono::milliseconds(200));
            if (!pad)
                continue;
            const test::PadDriver driver(pad);
            if (confirm_ && driver.type(kMaskedPin))
                driver.click(web::pad_control::kOk);
            else
                driver.click(web::pad_control::kCancel);
            test::waitUntilGone(pad);
        }
    }

    std::atomic<bool> stop_ { false };
    std::atomic<bool> confirm_ { true };
    std::thread thread_;
};

struct Member {
    const wchar_t* label; // as printed
    IDispatch* object;
    const wchar_t* name;
    WORD flags;
    // Called before call number i: arguments, and anything the call needs readied.
    std::function<std::vector<std::wstring>(int)> prepare;
    // Called once before the member's calls (and before its warm-up).
    std::function<void(int calls)> setUp;
};

// Result codes and how often each came, "0 x1000" or "0 x600, -100 x200, ...".
std::string outcomes(const std::map<HRESULT, int>& counts)
{
    std::string text;
    for (const auto& [code, count] : counts) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(static_cast<long>(code)) + " x" + std::to_string(count);
    }
    return text;
}

std::map<HRESULT, int> runCalls(const Member& m, int calls)
{
    std::map<HRESULT, int> counts;
    const DISPID id = dispatchId(m.object, m.name);
    if (m.setUp)
        m.setUp(calls);
    for (int i = 0; i < calls; ++i)
        ++counts[invoke(
            m.object, id, m.flags, m.prepare ? m.prepare(i) : std::vector<std::wstring>())];
    return counts;
}

// The handles that `after` holds and `before` did not, grouped by what they are.
std::string newHandles(const std::vector<unsigned>& before, const std::vector<unsigned>& after)
{
    std::map<std::wstring, int> kinds;
    for (unsigned value : after)
        if (!std::binary_search(before.begin(), before.end(), value))
            ++kinds[perf::describeHandle(value)];
    std::string text;
    for (const auto& [kind, count] : kinds) {
        char line[600];
        std::snprintf(
            line, sizeof line, "%s%ls x%d", text.empty() ? "" : "; ", kind.c_str(), count);
        text += line;
    }
    return text;
}

std::vector<std::string> repeated(const std::vector<std::string>& cycle, int calls)
{
    std::vector<std::string> answers;
    for (int i = 0; i < calls; ++i)
        answers.push_back(cycle[static_cast<std::size_t>(i) % cycle.size()]);
    return answers;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: z7_com_soak <fixture folder> [calls] [warm-up calls]\n");
        return 2;
    }
    const int calls = argc > 2 ? _wtoi(argv[2]) : 1000;
    const int warmUp = argc > 3 ? _wtoi(argv[3]) : 20;
    const std::wstring only = argc > 4 ? argv[4] : L"";
    const std::wstring fixtures = argv[1];
    const auto rsa = perf::readWholeFile(fixtures + L"\\rsa2048.der");
    const auto sm2 = perf::readWholeFile(fixtures + L"\\sm2.der");
    if (!rsa || !sm2) {
        std::fprintf(stderr, "z7_com_soak: fixtures missing\n");
        return 1;
    }

    perf::KeyFolder keys;
    test::SavedProductSettings settings;
    settings.setInstallPath(perf::programFolder());
    TemporaryValue keyVersion(L"USBKeyVersion", L"1.0.0.22");
    TemporaryValue cspVersion(L"version", L"1.0.0.6");
    // The customer's key: one container with an RSA certificate on its exchange pair
    // and an SM2 one on its signature pair; plugged afresh before every member.
    const vkey::VirtualKey customer
        = perf::benchKey("PLW2026000000001", "QT2026A1", 1, { *rsa, *sm2 });
    const auto plugFresh = [&](int) {
        keys.plug(1, customer);
        keys.clearLogs();
    };

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    int status = 0;
    {
        com_ptr<IDispatch> control = createByProgId(L"plw_qmxusbkey.QMXUSBKey");
        com_ptr<IDispatch> manage = createByProgId(L"plw_qmxmanage.QMXManage");
        if (!control || !manage) {
            std::fprintf(stderr, "z7_com_soak: the servers are not registered\n");
            CoUninitialize();
            return 1;
        }
        PadUser user;
        IDispatch* c = control.get();
        IDispatch* g = manage.get();
        const WORD method = DISPATCH_METHOD;
        const auto none = [](int) { return std::vector<std::wstring>(); };
        const auto answering = [&](std::vector<std::string> cycle) {
            return [&keys, &plugFresh, cycle](int n) {
                plugFresh(n);
                keys.queueAnswers(repeated(cycle, n));
            };
        };

        const std::vector<Member> members = {
            { L"LastError", c, L"LastError", DISPATCH_PROPERTYGET, none, plugFresh },
            { L"GetMediaID", c, L"GetMediaID", method, none, plugFresh },
            { L"GetVersion", c, L"GetVersion", method, none, plugFresh },
            { L"GetCSPInfo", c, L"GetCSPInfo", method,
                [](int) { return std::vector<std::wstring> { L"PLW2026000000001" }; }, plugFresh },
            { L"RegisterCert", c, L"RegisterCert", method, none, plugFresh },
            { L"UnRegisterCert", c, L"UnRegisterCert", method, none, plugFresh },
            { L"GetCharsetList", c, L"GetCharsetList", method, none, plugFresh },
            { L"GetLanguageList", c, L"GetLanguageList", method, none, plugFresh },
            { L"SetLanguage", c, L"SetLanguage", method,
                [](int i) { return std::vector<std::wstring> { i % 2 ? L"en_US" : L"zh_CN" }; },
                plugFresh },
            { L"SetWarningMsg", c, L"SetWarningMsg", method,
                [](int i) {
                    return std::vector<std::wstring> { L"Warning " + std::to_wstring(i % 7) };
                },
                plugFresh },
            // Right change, wrong old PIN (-205), change back (the tries come back),
            // cancel (-100), time-out (-105).
            { L"ChangePin", c, L"ChangePin", method, none,
                answering({ "pins 52525252 13572468", "pins 11111111 22222222",
                    "pins 13572468 52525252", "cancel", "timeout" }) },
            { L"CustInitCard", c, L"CustInitCard", method, none,
                answering({ std::string("pin ") + kPin, "cancel", "timeout" }) },
            { L"CustCheckAndInitCard", c, L"CustCheckAndInitCard", method,
                [&user](int i) {
                    user.confirmNext(i % 2 == 0);
                    return std::vector<std::wstring>();
                },
                plugFresh },
            { L"manage BankInitUsbkey", g, L"BankInitUsbkey", method, none, plugFresh },
            // Empty (the factory PIN), the PIN itself, a wrong one (-300; the next right
            // one gives the tries back).
            { L"manage BankLogin", g, L"BankLogin", method,
                [](int i) {
                    static const wchar_t* const pins[] = { L"", L"52525252", L"00000000" };
                    return std::vector<std::wstring> { pins[i % 3] };
                },
                plugFresh },
            { L"manage GetMediaID", g, L"GetMediaID", method, none, plugFresh },
            { L"manage BankInitUsbkeyPad", g, L"BankInitUsbkeyPad", method, none,
                answering({ std::string("pin ") + kPin, "cancel", "timeout" }) },
        };

        // Creating and releasing the objects, as a page does on every visit.
        const auto createAndRelease = [&](int n) {
            std::map<HRESULT, int> counts;
            for (int i = 0; i < n; ++i)
                for (const wchar_t* progId :
                    { L"plw_qmxusbkey.QMXUSBKey", L"plw_qmxmanage.QMXManage" })
                    ++counts[createByProgId(progId) ? S_OK : E_FAIL];
            return counts;
        };

        std::vector<Member> chosen;
        for (const Member& m : members)
            if (std::wstring(m.label).find(only) != std::wstring::npos)
                chosen.push_back(m);
        const bool objects
            = only.empty() || std::wstring(L"create and release").find(only) != std::wstring::npos;

        // Warm-up: every member, so that each has loaded and cached what it keeps.
        for (const Member& m : chosen)
            runCalls(m, warmUp);
        if (objects)
            createAndRelease(warmUp);

        const DWORD self = GetCurrentProcessId();
        const auto first = perf::probe(self);
        if (!first) {
            std::fprintf(stderr, "z7_com_soak: the probe failed\n");
            CoUninitialize();
            return 1;
        }
        perf::ProcessFigures before = *first;
        std::vector<unsigned> handlesBefore = perf::handleValues(self);
        int total = 0;
        const auto report = [&](const wchar_t* label, const std::map<HRESULT, int>& counts, int n) {
            const std::vector<unsigned> handlesAfter = perf::handleValues(self);
            const auto after = perf::probe(self);
            if (!after) {
                status = 1;
                return;
            }
            char name[64];
            std::snprintf(name, sizeof name, "%ls", label);
            perf::printSoak(name, n, { before, *after });
            std::printf("    results: %s\n", outcomes(counts).c_str());
            if (after->handles > before.handles)
                std::printf(
                    "    new handles: %s\n", newHandles(handlesBefore, handlesAfter).c_str());
            before = *after;
            handlesBefore = perf::handleValues(self);
        };
        for (const Member& m : chosen) {
            report(m.label, runCalls(m, calls), calls);
            total += calls;
        }
        if (objects) {
            report(L"create and release", createAndRelease(calls), 2 * calls);
            total += 2 * calls;
        }

        const perf::SoakFigures whole { *first, before };
        std::printf("\n");
        perf::printSoak("SOAK com-servers", total, whole);
        if (!perf::flat(whole))
            status = 3;
    }
    CoUninitialize();
    return status;
}
