// Malformed profiles.ini and prefs.js files met by a real installer: the preference
// line goes where a profile can be read and written, everything else is left as it
// was, the question about a running Firefox comes only when the default profile's
// prefs.js was read and lacks the line, and the temporary copy never stays behind, nor
// is one that an earlier installer left taken for the profile's file.

#include "firefox_fixture.h"
#include "installer_run.h"
#include "question_box.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <functional>

namespace plw::test {
namespace {

const std::wstring kLine = L"user_pref(\"security.plw.enabled\", true);";
const std::string kLineAnsi = "user_pref(\"security.plw.enabled\", true);";
const std::string kProfileIni = "[Profile0]\r\nName=m\r\nIsRelative=1\r\nPath=PlwProfiles/m\r\n";
const std::string kOther = "// other preferences\r\n";

std::wstring wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::string commentLines(std::size_t bytes)
{
    std::string lines;
    while (lines.size() < bytes)
        lines += "; profiles of another program that shares the file\r\n";
    return lines;
}

TEST(FirefoxBadFiles, ProfilesAndPreferenceFilesThatCannotBeUsedAsTheyAre)
{
    struct Case {
        const char* name;
        std::function<void(FirefoxInstallation&, const std::wstring& prefs)> arrange;
        bool asks; // the question about the running Firefox comes
        std::optional<std::string> prefsAfter; // nullopt: prefs.js is no file
        bool checkPrefs = true;
    };
    const auto iniOf = [](const std::string& text) {
        return [text](FirefoxInstallation& f, const std::wstring& prefs) {
            f.writeProfilesIni(text);
            writeWholeFile(prefs, kOther);
        };
    };
    const auto prefsOf = [](const std::string& content) {
        return [content](FirefoxInstallation& f, const std::wstring& prefs) {
            f.writeProfilesIni(kProfileIni);
            writeWholeFile(prefs, content);
        };
    };
    const std::string binary("\x00\xFF[\x01\x02Profile0]\x00Path=\xFE\r\n\x80\x81", 24);
    const std::string nulsBeforeTheLine = std::string("a\0b\0", 4) + "\r\n" + kLineAnsi + '\0';
    const Case cases[] = {
        { "profiles.ini of binary bytes", iniOf(binary), false, kOther },
        { "profiles.ini in UTF-16",
            [](FirefoxInstallation& f, const std::wstring& prefs) {
                f.writeProfilesIni(wide(kProfileIni));
                writeWholeFile(prefs, kOther);
            },
            true, kOther + "\r\n" + kLineAnsi },
        { "profiles.ini is a folder",
            [](FirefoxInstallation& f, const std::wstring& prefs) {
                DeleteFileW((f.mozillaFolder() + L"\\profiles.ini").c_str());
                CreateDirectoryW((f.mozillaFolder() + L"\\profiles.ini").c_str(), nullptr);
                writeWholeFile(prefs, kOther);
            },
            false, kOther },
        { "4 MiB of comments before the profile", iniOf(commentLines(4u << 20) + kProfileIni), true,
            kOther + "\r\n" + kLineAnsi },
        { "a Path that names a file", iniOf("[Profile0]\r\nPath=PlwProfiles/m/prefs.js\r\n"), false,
            kOther },
        { "prefs.js with NUL bytes around the line", prefsOf(nulsBeforeTheLine), false,
            nulsBeforeTheLine + "\r\n" + kLineAnsi },
        { "an empty prefs.js", prefsOf(""), true, "\r\n" + kLineAnsi },
        { "prefs.js is a folder",
            [](FirefoxInstallation& f, const std::wstring& prefs) {
                f.writeProfilesIni(kProfileIni);
                CreateDirectoryW(prefs.c_str(), nullptr);
            },
            false, std::nullopt },
        // (Whether the line can be appended to it depends on the rights of the installer:
        // an administrator under Wine may write a read-only file.)
        { "a read-only prefs.js",
            [](FirefoxInstallation& f, const std::wstring& prefs) {
                f.writeProfilesIni(kProfileIni);
                writeWholeFile(prefs, kOther);
                SetFileAttributesW(prefs.c_str(), FILE_ATTRIBUTE_READONLY);
            },
            true, kOther, false },
        { "a read-only copy left by an earlier installer",
            [](FirefoxInstallation& f, const std::wstring& prefs) {
                f.writeProfilesIni(kProfileIni);
                writeWholeFile(prefs, kOther + "\r\n" + kLineAnsi);
                const std::wstring copy = prefs.substr(0, prefs.size() - 8) + L"prefs_plw_qmx.js";
                writeWholeFile(copy, kOther);
                SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_READONLY);
            },
            false, kOther + "\r\n" + kLineAnsi + "\r\n" + kLineAnsi },
    };

    RunningFirefox running(false);
    ASSERT_TRUE(running.ready());
    const std::wstring caption = L"PLW bad files " + std::to_wstring(GetCurrentProcessId());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirefoxInstallation firefox;
        const std::wstring folder = firefox.mozillaFolder() + L"\\PlwProfiles\\m";
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        const std::wstring prefs = folder + L"\\prefs.js";
        const std::wstring copy = folder + L"\\prefs_plw_qmx.js";
        c.arrange(firefox, prefs);

        // Twice: a copy left by the first would be read by the second.
        for (int round = 0; round < 2; ++round) {
            InstallerRun run(
                { { L"FindProc_firefox", { kLine, caption, L"Close Firefox.", L"-" } } });
            if (c.asks) {
                const HWND box = waitForBox(caption);
                ASSERT_TRUE(box) << "round " << round;
                answer(box, IDCANCEL);
            }
            const auto asked = run.finish();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].var9, c.asks ? L"2" : L"0") << "round " << round;
            EXPECT_EQ(GetFileAttributesW(copy.c_str()), INVALID_FILE_ATTRIBUTES)
                << "the temporary copy stayed, round " << round;
        }

        const auto copied = runInstaller({ { L"FFox_CopyPref_ToJS", { kLine } } });
        ASSERT_EQ(copied.size(), 1u);
        EXPECT_EQ(copied[0].left, 0);
        if (!c.prefsAfter) {
            EXPECT_NE(GetFileAttributesW(prefs.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        } else if (c.checkPrefs) {
            EXPECT_EQ(readWholeFile(prefs), c.prefsAfter);
        }
        SetFileAttributesW(prefs.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_FALSE(running.ended()) << "Cancel leaves Firefox running";
}

} // namespace
} // namespace plw::test
