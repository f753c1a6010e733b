/*
 * Builds a browser installation for one test and takes it down again. The constructor clears the
 * HKLM keys, then (when `installed`) writes version and "Install Directory" values that point into
 * the temp root and creates their defaults\pref folders. It then records whether the app-data
 * Mozilla\Firefox folder and its profiles.ini existed, and deletes profiles.ini so each test
 * starts without one. writeProfiles composes the ini text and, like the UTF-16 overload, goes
 * through writeProfilesIni. The destructor deletes the keys and PlwProfiles, and restores or
 * deletes profiles.ini. RunningFirefox copies the holder program under the name firefox.exe and
 * waits for its ready event.
 */
#include "firefox_fixture.h"

#include "win_handles.h"

#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>

namespace plw::test {

namespace {

using z7::test::removeTree;

constexpr wchar_t kFirefoxKey[] = L"SOFTWARE\\Mozilla\\Mozilla Firefox";
constexpr wchar_t kAuroraKey[] = L"SOFTWARE\\Mozilla\\Aurora";
constexpr wchar_t kFirefoxVersion[] = L"98.0 (x86 en-US)";
constexpr wchar_t kAuroraVersion[] = L"99.0a2";

void setText(const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    // The length counts the terminating zero, so "98.0 (x86 en-US)" (16 characters) is stored as
    // (16 + 1) * 2 = 34 bytes; RegSetKeyValueW creates a missing subkey, so nested "...\\Main"
    // keys need no separate create.
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_SZ, value.c_str(),
        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Creates every missing parent as well; the result is ignored, so an existing folder is not
// treated as a failure.
void makeFolders(const std::wstring& path) { SHCreateDirectoryExW(nullptr, path.c_str(), nullptr); }

std::string ansi(const std::wstring& text)
{
    // With length -1 the size includes the terminator, e.g. L"ab" gives 3, so the string below
    // gets 3 - 1 = 2 bytes; a failed call gives 0 and an empty string.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
    // A result of 1 means only the terminator, so the second call is skipped for empty text.
    if (bytes > 1)
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), bytes, nullptr, nullptr);
    return out;
}

} // namespace

std::optional<std::string> foreignTextInAnsi()
{
    const std::wstring foreign = kForeignText;
    char replaced[16] = {};
    BOOL lost = FALSE;
    // The explicit length keeps the terminator out of the result; `lost` is set when the code page
    // had to substitute its default character.
    const int replacedBytes = WideCharToMultiByte(CP_ACP, 0, foreign.c_str(),
        static_cast<int>(foreign.size()), replaced, sizeof replaced, nullptr, &lost);
    if (!lost)
        return std::nullopt;
    return std::string(replaced, static_cast<std::size_t>(replacedBytes));
}

std::optional<std::string> readWholeFile(const std::wstring& path)
{
    // Binary mode keeps CRLF bytes exactly as written, so tests can compare them byte for byte.
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeWholeFile(const std::wstring& path, const std::string& content)
{
    // Truncates any earlier content; the returned state reflects both the open and the write.
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

FirefoxInstallation::FirefoxInstallation(bool installed)
{
    firefox_ = root_.path() + L"\\Mozilla Firefox";
    aurora_ = root_.path() + L"\\Aurora";
    // Deleting first keeps values left by an earlier test from surviving into this one, including
    // when `installed` is false.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kFirefoxKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAuroraKey);
    if (installed) {
        // Creating the pref folders also creates the install folders above them.
        makeFolders(firefoxPrefs());
        makeFolders(auroraPrefs());
        setText(kFirefoxKey, L"CurrentVersion", kFirefoxVersion);
        // The subkey name repeats the CurrentVersion value, so a lookup that starts from
        // CurrentVersion reaches this "Main" key.
        setText(std::wstring(kFirefoxKey) + L"\\" + kFirefoxVersion + L"\\Main", L"Install Directory", firefox_);
        setText(std::wstring(kAuroraKey) + L"\\" + kAuroraVersion + L"\\Main", L"Install Directory", aurora_);
        // A version without "Main" is no installation.
        setText(std::wstring(kFirefoxKey) + L"\\97.0 (x86 en-US)", L"Unused", L"x");
    }
    wchar_t appData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
    mozilla_ = std::wstring(appData) + L"\\Mozilla\\Firefox";
    // Checked before makeFolders below; afterwards the folder always exists and this would always
    // be false.
    createdMozilla_ = GetFileAttributesW(mozilla_.c_str()) == INVALID_FILE_ATTRIBUTES;
    // Saved before the deletion two steps later, so the destructor can put the user's file back.
    savedIni_ = readWholeFile(mozilla_ + L"\\profiles.ini");
    makeFolders(mozilla_);
    DeleteFileW((mozilla_ + L"\\profiles.ini").c_str());
}

FirefoxInstallation::~FirefoxInstallation()
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kFirefoxKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAuroraKey);
    // PlwProfiles is the subfolder under which the tests place their relative profiles.
    removeTree(mozilla_ + L"\\PlwProfiles");
    if (savedIni_)
        writeWholeFile(mozilla_ + L"\\profiles.ini", *savedIni_);
    else
        DeleteFileW((mozilla_ + L"\\profiles.ini").c_str());
    // The folder is removed only when the constructor found it missing, so a folder the user
    // already had survives.
    if (createdMozilla_)
        removeTree(mozilla_);
}

std::wstring FirefoxInstallation::firefoxKey() { return kFirefoxKey; }
std::wstring FirefoxInstallation::firefoxMainKey()
{
    return std::wstring(kFirefoxKey) + L"\\" + kFirefoxVersion + L"\\Main";
}
std::wstring FirefoxInstallation::auroraMainKey()
{
    return std::wstring(kAuroraKey) + L"\\" + kAuroraVersion + L"\\Main";
}

std::vector<std::wstring> FirefoxInstallation::writeProfiles(const std::vector<ProfileEntry>& profiles)
{
    std::vector<std::wstring> folders;
    std::string ini = "[General]\r\nStartWithLastProfile=1\r\n\r\n";
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const auto& p = profiles[i];
        // Sections are numbered by position, e.g. the third entry becomes "[Profile2]" with
        // "Name=p2".
        ini += "[Profile" + std::to_string(i) + "]\r\nName=p" + std::to_string(i) + "\r\n";
        std::wstring folder;
        // Without a path, `folder` stays empty but is still pushed, so returned indices match the
        // entries passed in.
        if (p.path) {
            std::string path = *p.path;
            if (p.absolute) {
                // Each char of `path` is widened one by one. The folder lies under the fixture
                // root, and "Path" is written as the code-page form of that whole folder.
                folder = root_.path() + L"\\" + std::wstring(path.begin(), path.end());
                path = ansi(folder);
                ini += "IsRelative=0\r\n";
            } else {
                // Only the folder made here gets backslashes: "PlwProfiles/a.default" is created
                // as mozilla_\PlwProfiles\a.default, while the ini keeps the slash.
                std::wstring relative(path.begin(), path.end());
                for (auto& c : relative)
                    if (c == L'/')
                        c = L'\\';
                folder = mozilla_ + L"\\" + relative;
                ini += "IsRelative=1\r\n";
            }
            ini += "Path=" + path + "\r\n";
            makeFolders(folder);
        }
        if (p.isDefault)
            ini += "Default=" + *p.isDefault + "\r\n";
        ini += "\r\n";
        folders.push_back(folder);
    }
    writeProfilesIni(ini);
    return folders;
}

void FirefoxInstallation::writeProfilesIni(const std::string& text)
{
    writeWholeFile(mozilla_ + L"\\profiles.ini", text);
}

void FirefoxInstallation::writeProfilesIni(const std::wstring& text)
{
    // The byte-order mark marks the file as UTF-16.
    const std::wstring marked = L"\uFEFF" + text;
    // The wchar_t buffer is reinterpreted as raw little-endian UTF-16 bytes.
    writeProfilesIni(
        std::string(reinterpret_cast<const char*>(marked.data()), marked.size() * sizeof(wchar_t)));
}

RunningFirefox::RunningFirefox(bool x64)
{
    const std::wstring bin = z7::test::binFolder();
    const std::wstring folder = x64 ? L"ff64" : L"ff32";
    // Fails harmlessly when the folder is already there; CopyFileW with FALSE overwrites an
    // earlier copy.
    CreateDirectoryW((bin + L"\\" + folder).c_str(), nullptr);
    CopyFileW((bin + (x64 ? L"\\x64\\plw_holder64.exe" : L"\\plw_holder.exe")).c_str(),
        (bin + L"\\" + folder + L"\\firefox.exe").c_str(), FALSE);
    child_ = std::make_unique<z7::test::ChildProcess>((folder + L"\\firefox.exe").c_str(), L"");
    const std::wstring name = L"plw_holder_ready_" + std::to_wstring(child_->id());
    // Polls every 50 ms up to 200 times (about 10 s) while the child is running; `ready_` stays
    // false when the event never appears.
    for (int i = 0; i < 200 && child_->started(); ++i) {
        const z7::unique_handle event(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
        if (event) {
            // The holder creates the event already signalled, so this wait returns at once once
            // the event can be opened.
            ready_ = WaitForSingleObject(event.get(), 10000) == WAIT_OBJECT_0;
            break;
        }
        Sleep(50);
    }
}

} // namespace plw::test
