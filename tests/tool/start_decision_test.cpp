// Which start does what: the command line and whether this start owns the instance.
#include "start_decision.h"

#include <gtest/gtest.h>

using namespace z7::tool;

// Each case gives the arguments after the program name and the action expected with and without
// ownership. Only a single argument is special: exactly "kill", or one containing "OpenPLW" with
// that case, such as the URL; other spellings, blanks or a second argument run or activate as
// usual.
TEST(StartDecision, OnlyASingleArgumentIsSpecial)
{
    using enum StartAction;
    struct Case {
        std::vector<std::wstring> arguments; // after the program
        StartAction owner, notOwner;
    };
    const Case cases[] = {
        { {}, RunDialog, ActivateRunning },
        { { L"OpenPLW" }, OpenWebSite, OpenWebSite },
        { { L"http://x/?OpenPLW=1" }, OpenWebSite, OpenWebSite },
        { { L"kill" }, CloseRunning, CloseRunning },
        { { L"openplw" }, RunDialog, ActivateRunning },
        { { L"OPENPLW" }, RunDialog, ActivateRunning },
        { { L"KILL" }, RunDialog, ActivateRunning },
        { { L"Kill" }, RunDialog, ActivateRunning },
        { { L"killer" }, RunDialog, ActivateRunning },
        { { L" kill" }, RunDialog, ActivateRunning },
        { { L"" }, RunDialog, ActivateRunning },
        { { L"kill", L"now" }, RunDialog, ActivateRunning },
        { { L"OpenPLW", L"x" }, RunDialog, ActivateRunning },
        { { L"x", L"OpenPLW" }, RunDialog, ActivateRunning },
    };
    for (const auto& c : cases) {
        // decideStart takes the whole command line, so the program name is put first.
        std::vector<std::wstring> arguments { L"Z7Tool.exe" };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const std::string shown = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(decideStart(arguments, true), c.owner) << shown << " owning the instance";
        EXPECT_EQ(decideStart(arguments, false), c.notOwner) << shown << " with another instance";
    }
    // A vector without even the program name is not special either.
    EXPECT_EQ(decideStart({}, true), StartAction::RunDialog) << "an empty command line";
}

TEST(StartDecision, InstanceNamesAndBrowserCommandLine)
{
    EXPECT_EQ(instanceMutexName(1),
        L"MutexNameGUID299E7DB91AF94376AAB054268F95BF29OEMIDSESSIONID1"
        L"APP6CD25FBC-418B-451a-90A7-CB9CED6DF31F_TLB_KORVANET");
    // The session number is part of the name.
    EXPECT_NE(instanceMutexName(0), instanceMutexName(2)) << "one instance per session";
    // The address follows one leading blank.
    EXPECT_EQ(browserCommandLine(L"https://bank.example/"), L" https://bank.example/");
}
