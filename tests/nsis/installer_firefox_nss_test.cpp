// FFox_AddP11Name and FFox_AddRootCert called by a real installer against a Firefox whose
// NSS library is the test stand-in (bin\nss\nss3.dll), which keeps its module and
// certificate databases as text files in the profile folder.

#include "firefox_fixture.h"
#include "installer_run.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace plw::test {
namespace {

using z7::test::binFolder;

std::vector<std::vector<std::string>> table(const std::wstring& file)
{
    std::vector<std::vector<std::string>> rows;
    std::stringstream in(readWholeFile(file).value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

class FirefoxNss : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CopyFileW((binFolder() + L"\\nss\\nss3.dll").c_str(),
            (firefox_.firefoxFolder() + L"\\nss3.dll").c_str(), FALSE));
        // The first profile is the one changed, even when another is the default.
        profiles_ = firefox_.writeProfiles(
            { { "PlwProfiles/p0.first", std::nullopt }, { "PlwProfiles/p1.default", "1" } });
    }
    std::wstring first(const wchar_t* file) const { return profiles_[0] + L"\\" + file; }
    std::wstring second(const wchar_t* file) const { return profiles_[1] + L"\\" + file; }

    static PluginCall addModule(const std::wstring& file, const std::wstring& display)
    {
        return { L"FFox_AddP11Name", { file, display } };
    }

    FirefoxInstallation firefox_;
    std::vector<std::wstring> profiles_;
};

TEST_F(FirefoxNss, RegistersTheModuleOnceUnderItsLowerCaseName)
{
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const auto results = runInstaller({ addModule(L"PlwP11.DLL", L"PLW Key Module"),
        // Another display name, the same library: already registered.
        addModule(L"plwp11.dll", L"Other Name") });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].left, 0);
    EXPECT_EQ(results[0].r0, kUntouched);
    const auto modules = table(first(L"plw_modules.txt"));
    ASSERT_EQ(modules.size(), 1u);
    ASSERT_EQ(modules[0].size(), 2u);
    EXPECT_EQ(modules[0][0], "plw key module");
    EXPECT_EQ(modules[0][1], std::string(windows) + "\\syswow64\\plwp11.dll"); // the test runs under WOW64
    EXPECT_FALSE(readWholeFile(second(L"plw_modules.txt")));
    EXPECT_FALSE(readWholeFile(second(L"plw_calls.txt")));

    // NSS was started as the plug-in does it: PR_Init first, then the first profile read
    // and write with the module database "secmod.db", from the Firefox folder.
    const auto calls = table(first(L"plw_calls.txt"));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0][0], "PR_Init(1,1,1)");
    const std::string initialize = calls[1][0]; // with the profile's Path as written
    EXPECT_EQ(lower(initialize), lower("NSS_Initialize(" + narrow(firefox_.mozillaFolder()) + "\\PlwProfiles/p0.first,'','',secmod.db,0) in "
                                      + narrow(firefox_.firefoxFolder())));
}

TEST_F(FirefoxNss, ALibraryPathContainingTheFileNameCountsAsRegistered)
{
    ASSERT_TRUE(writeWholeFile(first(L"plw_modules.txt"), "Old Module\tD:\\Keys\\PLWP11.DLL\r\n"));
    runInstaller({ addModule(L"PlwP11.dll", L"PLW Key Module") });
    EXPECT_EQ(table(first(L"plw_modules.txt")).size(), 1u);
    // A module listed under the display name with another library is not added either.
    ASSERT_TRUE(writeWholeFile(first(L"plw_modules.txt"), "plw key module\tD:\\Keys\\other.dll\r\n"));
    runInstaller({ addModule(L"PlwP11.dll", L"PLW Key Module") });
    EXPECT_EQ(table(first(L"plw_modules.txt")).size(), 1u);
}

TEST_F(FirefoxNss, ImportsTheFiveCertificatesWithTheirTrust)
{
    for (int round = 0; round < 2; ++round) { // imported again, trust set again
        const auto results = runInstaller({ { L"FFox_AddRootCert", {} } });
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].left, 0);
        const auto certs = table(first(L"plw_certs.txt"));
        ASSERT_EQ(certs.size(), 5u);
        const char* trust[5][3] = { { "90", "90", "90" }, { "90", "90", "90" }, { "90", "90", "90" },
            { "03", "00", "00" }, { "03", "00", "00" } };
        std::set<std::string> distinct;
        for (std::size_t i = 0; i < certs.size(); ++i) {
            ASSERT_EQ(certs[i].size(), 5u);
            distinct.insert(certs[i][0]);
            EXPECT_EQ(certs[i][2], trust[i][0]) << i;
            EXPECT_EQ(certs[i][3], trust[i][1]) << i;
            EXPECT_EQ(certs[i][4], trust[i][2]) << i;
        }
        EXPECT_EQ(distinct.size(), 5u);
    }
    // Every slot taken was freed, every decoded certificate destroyed; imports without
    // handle, nickname or trust.
    const auto calls = table(first(L"plw_calls.txt"));
    int imports = 0, destroyed = 0;
    for (const auto& call : calls) {
        if (call[0].rfind("PK11_ImportCert(slot,0,null,0)", 0) == 0)
            ++imports;
        if (call[0] == "CERT_DestroyCertificate")
            ++destroyed;
    }
    EXPECT_EQ(imports, 10);
    EXPECT_EQ(destroyed, 10);
    EXPECT_EQ(calls.back()[0], "PK11_FreeSlot open=0");
    EXPECT_FALSE(readWholeFile(second(L"plw_certs.txt")));
}

// Texts the ANSI code page cannot hold: a display name reaches NSS with the code page's
// replacement, and like any name is cut at 260 bytes; a first profile whose folder name
// it cannot hold is not found, so NSS is not started and no profile is written.
TEST_F(FirefoxNss, TextsOutsideTheAnsiCodePage)
{
    const std::wstring foreign = kForeignText;
    const auto replaced = foreignTextInAnsi();
    if (!replaced)
        GTEST_SKIP() << "the ANSI code page holds the characters";
    auto results = runInstaller({ addModule(L"plwp11.dll", L"PLW " + foreign + L" Module"),
        addModule(L"other.dll", std::wstring(300, L'M')) });
    ASSERT_EQ(results.size(), 2u);
    const auto modules = table(first(L"plw_modules.txt"));
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0][0], "plw " + *replaced + " module");
    EXPECT_EQ(modules[1][0], std::string(260, 'm'));

    const std::wstring folder = firefox_.mozillaFolder() + L"\\PlwProfiles\\p" + foreign;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    firefox_.writeProfilesIni(L"[Profile0]\r\nIsRelative=1\r\nPath=PlwProfiles/p" + foreign
        + L"\r\n\r\n[Profile1]\r\nIsRelative=1\r\nPath=PlwProfiles/p1.default\r\nDefault=1\r\n");
    DeleteFileW(first(L"plw_calls.txt").c_str());
    results = runInstaller({ addModule(L"third.dll", L"Third"), { L"FFox_AddRootCert", {} } });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(readWholeFile(folder + L"\\plw_calls.txt"));
    EXPECT_FALSE(readWholeFile(second(L"plw_calls.txt")));
    EXPECT_FALSE(readWholeFile(first(L"plw_calls.txt")));
    EXPECT_EQ(table(first(L"plw_modules.txt")).size(), 2u);
}

// Without NSS in the Firefox folder, or without Firefox, nothing happens.
TEST_F(FirefoxNss, NothingWithoutNss)
{
    ASSERT_TRUE(DeleteFileW((firefox_.firefoxFolder() + L"\\nss3.dll").c_str()));
    auto results = runInstaller({ addModule(L"plwp11.dll", L"m"), { L"FFox_AddRootCert", {} } });
    ASSERT_EQ(results.size(), 2u);
    FirefoxInstallation none(false);
    none.writeProfiles({ { "PlwProfiles/p0.first", std::nullopt } });
    results = runInstaller({ addModule(L"plwp11.dll", L"m"), { L"FFox_AddRootCert", {} } });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(readWholeFile(first(L"plw_calls.txt")));
}

} // namespace
} // namespace plw::test
