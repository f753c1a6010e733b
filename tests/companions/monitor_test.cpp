// The device monitor stand-in, run as its own process while the test owns a hidden
// top-level window that receives the monitor's notices.
#include "child_process.h"
#include "monitor_logic.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace z7;
using namespace z7::monitor;

namespace {

using Notices = std::vector<std::pair<WPARAM, LPARAM>>;
// Tests the device monitor in two ways: its logic functions keyChanges and parseCommand are called
// directly, and the monitor executable runs as a child process watching the virtual-key folder. A
// hidden top-level window registers the monitor's notice message by name and records each
// wParam/lParam pair. The test thread pumps messages while it waits, because notices arrive only
// through its queue. startMonitor refuses to start while the monitor's named event exists, then
// waits until the child creates it. kArrival and kRemoval are the single notices expected for one
// key arriving or leaving.
const Notices kArrival { { kDeviceArrival, kDeviceChange } };
const Notices kRemoval { { kDeviceRemoval, kDeviceChange } };

// A hidden top-level window (so that broadcasts reach it) recording the notices.
class NoticeListener {
public:
    NoticeListener()
    {
        // Registered by name, so the id matches the one the monitor process gets for the same
        // string.
        noticeMessage_ = RegisterWindowMessageW(kNoticeMessage);
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = &NoticeListener::windowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Z7MonitorTestListener";
        RegisterClassW(&windowClass); // fails harmlessly when a previous test registered it
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10,
            nullptr, nullptr, windowClass.hInstance, nullptr);
        // Stores this for windowProc. Messages sent during CreateWindowExW arrive before it is
        // set, which is why windowProc checks for null.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~NoticeListener() { DestroyWindow(window_); }
    NoticeListener(const NoticeListener&) = delete;
    NoticeListener& operator=(const NoticeListener&) = delete;

    bool valid() const { return window_ != nullptr; }

    // Dispatches messages until `done` holds or `milliseconds` have passed.
    bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds)
    {
        // Drains the queue, checks done, then waits at most 20 ms or until input arrives.
        // Conditions that no message signals, such as serviceEventExists, are therefore re-checked
        // at least every 20 ms.
        const auto deadline
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            if (done())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // done was already checked after the last drain, so a false return means the condition
            // still failed at the deadline.
            if (left.count() <= 0)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE,
                static_cast<DWORD>(std::min<long long>(left.count(), 20)), QS_ALLINPUT);
        }
    }
    void pumpFor(DWORD milliseconds)
    {
        pumpUntil([] { return false; }, milliseconds);
    }
    // Waits for `count` notices, then long enough to catch any extra one; returns them all.
    Notices collect(std::size_t count)
    {
        // With a count of 0 this returns at once, and only the extra wait that follows decides
        // that no notice came.
        pumpUntil([&] { return notices_.size() >= count; }, 5000);
        // Three poll intervals give the monitor time to send any notice beyond the expected ones.
        pumpFor(3 * kPollMilliseconds);
        // Empties the record, so each collect sees only notices that arrived after the previous
        // one.
        return std::exchange(notices_, {});
    }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<NoticeListener*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Recorded notices return 1; every other message goes to the default procedure.
        if (self && message == self->noticeMessage_) {
            self->notices_.emplace_back(wParam, lParam);
            return 1;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    UINT noticeMessage_ = 0;
    HWND window_ = nullptr;
    Notices notices_;
};

bool serviceEventExists()
{
    // The named event is the tests' sign that a monitor is running.
    return static_cast<bool>(unique_handle(OpenEventW(SYNCHRONIZE, FALSE, kServiceEvent)));
}

class DeviceMonitor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(listener.valid()); }

    void startMonitor()
    {
        // A monitor left over from elsewhere would hold the event and send its own notices, so the
        // test does not start another.
        ASSERT_FALSE(serviceEventExists()) << "a monitor is already running in this Wine prefix";
        monitor = std::make_unique<test::ChildProcess>(L"Z7Svr_PLW.exe", L"");
        ASSERT_TRUE(monitor->started());
        // Pumps while waiting, so the listener keeps dispatching until the event appears.
        ASSERT_TRUE(listener.pumpUntil(serviceEventExists, 10000)) << "the monitor did not come up";
    }

    test::VirtualKeys keys;
    NoticeListener listener;
    std::unique_ptr<test::ChildProcess> monitor; // terminated by its destructor if still running
};

} // namespace

TEST(MonitorLogic, OneNoticePerKeyThatLeftOrArrived)
{
    const Notice out1 { 1, kDeviceRemoval }, out3 { 3, kDeviceRemoval };
    const Notice in1 { 1, kDeviceArrival }, in3 { 3, kDeviceArrival }, in4 { 4, kDeviceArrival };
    // Every Presence made here pairs a slot with 0 as its second number.
    const auto plugged = [](std::vector<std::uint32_t> slots) {
        std::vector<Presence> keys;
        for (std::uint32_t slot : slots)
            keys.push_back({ slot, 0 });
        return keys;
    };
    struct Case {
        std::vector<Presence> before, after;
        std::vector<Notice> expected;
    };
    // Expected notices list removals before arrivals, each in slot order whatever the input order,
    // and duplicate slots count once. A slot whose second number changed gives both a removal and
    // an arrival.
    const Case cases[] = {
        { {}, {}, {} },
        { plugged({ 1, 2 }), plugged({ 2, 1 }), {} },
        { {}, plugged({ 3, 1 }), { in1, in3 } },
        { plugged({ 1, 2, 3 }), plugged({ 2 }), { out1, out3 } },
        { plugged({ 1, 2 }), plugged({ 2, 4 }), { out1, in4 } },
        { plugged({ 3, 3, 1 }), plugged({ 4, 1, 4 }), { out3, in4 } },
        // A key put in again: it left and arrived.
        { { { 1, 7 }, { 3, 9 } }, { { 1, 8 }, { 3, 9 } }, { out1, in1 } },
        { { { 1, 7 }, { 3, 9 } }, { { 3, 5 }, { 1, 0 }, { 4, 2 } }, { out1, out3, in1, in3, in4 } },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(keyChanges(cases[i].before, cases[i].after), cases[i].expected) << "case " << i;
}

TEST(MonitorLogic, OnlyStopAsFirstArgumentStops)
{
    // Only a first word of /stop or -stop, in any case and after optional blanks, stops. A longer
    // word, a word without the switch sign, or /stop after another word means run.
    const std::pair<const wchar_t*, Command> cases[] = {
        { L"", Command::Run },
        { L"   ", Command::Run },
        { L"/stop", Command::Stop },
        { L"  -STOP now", Command::Stop },
        { L"/stopper", Command::Run },
        { L"stop", Command::Run },
        { L"/run /stop", Command::Run },
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(parseCommand(arguments), expected) << vkey::narrow(arguments);
}

TEST_F(DeviceMonitor, PostsOneNoticePerKeyThatArrivesOrLeaves)
{
    keys.plug(1, test::VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
    startMonitor();
    EXPECT_EQ(listener.collect(0), Notices {}) << "a key present at start is not announced";

    keys.plug(2, test::VirtualKeys::makeKey("PLW0000000000002", "QT000002"));
    EXPECT_EQ(listener.collect(1), kArrival);

    keys.writeRaw(L"slot3.key", "serial=no device\n");
    EXPECT_EQ(listener.collect(0), Notices {}) << "an invalid key file is no key";

    keys.pull(2);
    EXPECT_EQ(listener.collect(1), kRemoval);
    keys.pull(1);
    EXPECT_EQ(listener.collect(1), kRemoval)
        << "a key present at start is announced when it leaves";

    keys.plug(5, test::VirtualKeys::makeKey("PLW0000000000005", "QT000005"));
    keys.plug(6, test::VirtualKeys::makeKey("PLW0000000000006", "QT000006"));
    // Two keys plugged close together give two arrivals. A notice carries no slot, so the two are
    // identical.
    EXPECT_EQ(listener.collect(2), (Notices { kArrival[0], kArrival[0] }));
}

TEST_F(DeviceMonitor, AKeyEditedFromTheCommandLineLeavesAndArrivesAgain)
{
    const auto z7vkey = [](const std::vector<std::wstring>& arguments) {
        // Runs the command-line tool that edits key files; its error output is shown if it exits
        // non-zero.
        const auto finished = test::runProgram(L"z7vkey.exe", test::commandLine(arguments));
        EXPECT_EQ(finished.exitCode, 0u) << finished.errors;
    };
    z7vkey({ L"plug", L"1", L"--serial", L"PLW0000000000001", L"--device", L"QT000001" });
    startMonitor();

    z7vkey({ L"add-cert", L"1", L"C-RSA", L"1", test::fixturePath(L"rsa2048.der") });
    // Each edit by the tool counts as the key leaving and arriving again: one removal, then one
    // arrival.
    EXPECT_EQ(listener.collect(2), (Notices { kRemoval[0], kArrival[0] }));
    z7vkey({ L"add-pair", L"1", L"C-RSA", L"2" });
    EXPECT_EQ(listener.collect(2), (Notices { kRemoval[0], kArrival[0] }));

    // The key's own writes (a label through the token library) are no new insertion.
    const auto written = test::runProgram(L"store_writer.exe", L"1 3 L");
    EXPECT_EQ(written.exitCode, 0u) << written.output;
    // The label read back shows that the write happened, so the empty collect means the write was
    // ignored, not missed.
    EXPECT_EQ(keys.read(1).label, "L2");
    EXPECT_EQ(listener.collect(0), Notices {});
}

TEST_F(DeviceMonitor, ServiceEventRescansAndLogsUntilStopped)
{
    startMonitor();
    {
        // Opened with just the right needed to set the event; the handle closes at the end of the
        // scope.
        unique_handle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, kServiceEvent));
        ASSERT_TRUE(event);
        ASSERT_TRUE(SetEvent(event.get()));
    }
    // Waits for the monitor to log the event, then pumps two more poll intervals so that any
    // second log line would show.
    EXPECT_TRUE(listener.pumpUntil([&] { return !keys.shown().empty(); }, 5000));
    listener.pumpFor(2 * kPollMilliseconds);
    EXPECT_EQ(keys.shown(), std::vector<std::string> { "monitor\tevent" });

    test::ChildProcess stopper(L"Z7Svr_PLW.exe", L"/stop");
    EXPECT_EQ(stopper.wait(10000), 0u);
    EXPECT_EQ(monitor->wait(1000), 0u) << "/stop returns once the monitor has ended";
    EXPECT_FALSE(serviceEventExists()) << "the event goes with the monitor";
}

TEST_F(DeviceMonitor, RunsOncePerSessionAndStopsOnRequest)
{
    test::ChildProcess idleStop(L"Z7Svr_PLW.exe", L"/stop");
    EXPECT_EQ(idleStop.wait(5000), 0u) << "nothing to stop";

    startMonitor();
    test::ChildProcess second(L"Z7Svr_PLW.exe", L"");
    EXPECT_EQ(second.wait(5000), 0u) << "a second instance ends at once";
    // wait(0) returns at once; false means the first monitor has not ended.
    EXPECT_FALSE(monitor->wait(0)) << "the first keeps running";
    EXPECT_TRUE(serviceEventExists());

    // Upper-case /STOP is accepted too, matching parseCommand's cases.
    test::ChildProcess stopper(L"Z7Svr_PLW.exe", L"/STOP");
    EXPECT_EQ(stopper.wait(10000), 0u);
    EXPECT_EQ(monitor->wait(1000), 0u);
}

TEST_F(DeviceMonitor, MissingKeyFolderCountsAsNoKeysUntilItAppears)
{
    const std::wstring later = keys.folder() + L"\\later";
    SetEnvironmentVariableW(L"Z7VKEY_DIR", later.c_str()); // inherited by the monitor
    startMonitor();
    EXPECT_EQ(listener.collect(0), Notices {});
    EXPECT_FALSE(monitor->wait(0)) << "the monitor keeps running without its folder";

    // Creating the folder later and plugging a key gives one arrival, so the monitor picks the
    // folder up once it exists.
    ASSERT_TRUE(CreateDirectoryW(later.c_str(), nullptr));
    keys.plug(4, test::VirtualKeys::makeKey("PLW0000000000004", "QT000004"));
    EXPECT_EQ(listener.collect(1), kArrival);
}
