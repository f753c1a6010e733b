/*
 * Builds a UTF-16 case script from a list of plug-in calls, starts the driver installer silently,
 * and hands it the script and results paths through environment variables. finish then waits for
 * the installer and turns the tab-separated results file into CallResult values. Both files live
 * in the TempFolder that InstallerRun owns, so finish has to run on the same object that the
 * constructor set up. runInstaller wraps one whole run and pads or trims the results to exactly
 * one per call. narrow converts text to UTF-8 for test messages.
 */
#include "installer_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace plw::test {
namespace {

// Writes the raw UTF-16 code units with no byte-order mark and no terminator; binary mode keeps
// "\r\n" from gaining extra bytes.
void writeUtf16File(const std::wstring& path, const std::wstring& text)
{
    std::ofstream file(path.c_str(), std::ios::binary);
    file.write(reinterpret_cast<const char*>(text.data()),
        static_cast<std::streamsize>(text.size() * sizeof(wchar_t)));
}

// Reads the whole file as bytes and reinterprets them as wchar_t; an odd trailing byte is dropped,
// so 7 bytes give 3 characters, and a missing file gives an empty text.
std::wstring readUtf16File(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::copy_n(bytes.data(), text.size() * sizeof(wchar_t), reinterpret_cast<char*>(text.data()));
    return text;
}

// Always returns at least one part: an empty text gives one empty part, and a text ending in the
// separator gives an empty last part, as "a\r\n" gives "a" and "".
std::vector<std::wstring> split(const std::wstring& text, const std::wstring& separator)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (auto at = text.find(separator); at != std::wstring::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

InstallerRun::InstallerRun(const std::vector<PluginCall>& calls)
    : folder_(L"plw-installer")
{
    std::wstring cases;
    for (const auto& call : calls) {
        // Each call opens by setting $R0 and $9 to kUntouched, so a result still holding it shows
        // the call left that variable alone.
        cases += std::wstring(L"R ") + kUntouched + L"\r\n9 " + kUntouched + L"\r\n";
        // Parameters are written last-first, so the first parameter is the last one listed,
        // matching PluginCall's rule that the first ends on top.
        for (auto it = call.parameters.rbegin(); it != call.parameters.rend(); ++it)
            cases += L"P " + *it + L"\r\n";
        cases += L"C " + call.name + L"\r\n";
    }
    const std::wstring casesFile = folder_.path() + L"\\cases.txt";
    writeUtf16File(casesFile, cases);
    // Both paths reach the driver only through these variables, so they are set before the child
    // is created.
    SetEnvironmentVariableW(L"PLW_CASES", casesFile.c_str());
    SetEnvironmentVariableW(L"PLW_RESULTS", (folder_.path() + L"\\results.txt").c_str());
    child_ = std::make_unique<z7::test::ChildProcess>(
        (std::wstring(L"nsis\\") + kDriverName).c_str(), L"/S");
}

std::vector<CallResult> InstallerRun::finish(DWORD milliseconds)
{
    std::vector<CallResult> results;
    // With no child the code is nullopt, which fails the check below just as a timeout or failed
    // start would.
    const auto code = child_ ? child_->wait(milliseconds) : std::nullopt;
    EXPECT_EQ(code, std::optional<DWORD>(0)) << "the installer did not end well";
    for (const auto& line : split(readUtf16File(folder_.path() + L"\\results.txt"), L"\r\n")) {
        const auto fields = split(line, L"\t");
        // Skips the empty part after the final "\r\n" and any line without exactly four fields, so
        // a call that never completed adds no result.
        if (fields.size() != 4)
            continue;
        results.push_back({ fields[0], fields[1], _wtoi(fields[2].c_str()), fields[3] });
    }
    return results;
}

std::vector<CallResult> runInstaller(const std::vector<PluginCall>& calls)
{
    InstallerRun run(calls);
    EXPECT_TRUE(run.started()) << "the driver installer is missing";
    auto results = run.finish();
    EXPECT_EQ(results.size(), calls.size());
    // Pads with default results (left = -1) or drops extras, so callers can index results by call
    // even after the size check fails.
    results.resize(calls.size());
    return results;
}

std::string narrow(const std::wstring& text)
{
    // The first pass only measures the UTF-8 size; an empty text gives 0 and so an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
        nullptr, nullptr);
    return out;
}

} // namespace plw::test
