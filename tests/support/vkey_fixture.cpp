#include "vkey_fixture.h"

#include <shellapi.h>

namespace z7::test {

std::wstring fixturePath(const wchar_t* name)
{
    return std::wstring(Z7_FIXTURE_DIR) + L"\\" + name;
}

std::vector<std::uint8_t> readFixture(const wchar_t* name)
{
    auto bytes = vkey::readFileBytes(fixturePath(name));
    EXPECT_TRUE(bytes) << "missing fixture " << vkey::narrow(name);
    return bytes ? std::vector<std::uint8_t>(bytes->begin(), bytes->end())
                 : std::vector<std::uint8_t> {};
}

VirtualKeys::VirtualKeys()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static unsigned counter = 0;
    folder_ = std::wstring(temp) + L"z7vkeys-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(++counter);
    CreateDirectoryW(folder_.c_str(), nullptr);
    SetEnvironmentVariableW(L"Z7VKEY_DIR", folder_.c_str());
}

VirtualKeys::~VirtualKeys()
{
    SetEnvironmentVariableW(L"Z7VKEY_DIR", nullptr);
    std::wstring from = folder_ + L'\0';
    SHFILEOPSTRUCTW op {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

vkey::VirtualKey VirtualKeys::makeKey(const std::string& serial, const std::string& device)
{
    vkey::VirtualKey key;
    key.serial = serial;
    key.device = device;
    key.label = "U-shield " + serial.substr(serial.size() > 4 ? serial.size() - 4 : 0);
    return key;
}

void VirtualKeys::plug(std::uint32_t slot, const vkey::VirtualKey& key)
{
    ASSERT_TRUE(vkey::saveKey(slot, key));
}

void VirtualKeys::pull(std::uint32_t slot) { vkey::removeKey(slot); }

vkey::VirtualKey VirtualKeys::read(std::uint32_t slot) const
{
    auto key = vkey::loadKey(slot);
    EXPECT_TRUE(key) << "no valid key in slot " << slot;
    return key ? *key : vkey::VirtualKey {};
}

void VirtualKeys::writeRaw(const wchar_t* name, const std::string& bytes)
{
    ASSERT_TRUE(vkey::writeFileAtomically(folder_ + L"\\" + name, bytes));
}

void VirtualKeys::setFaults(const std::string& lines) { writeRaw(L"faults.txt", lines); }

void VirtualKeys::queueAnswers(const std::vector<std::string>& answers)
{
    std::string text;
    for (const auto& a : answers)
        text += a + "\n";
    writeRaw(L"answers.txt", text);
}

std::vector<std::string> VirtualKeys::remainingAnswers() const { return lines(L"answers.txt"); }
std::vector<std::string> VirtualKeys::shown() const { return lines(L"shown.log"); }
std::vector<std::string> VirtualKeys::calls() const { return lines(L"calls.log"); }

void VirtualKeys::clearLogs()
{
    DeleteFileW((folder_ + L"\\shown.log").c_str());
    DeleteFileW((folder_ + L"\\calls.log").c_str());
}

std::vector<std::string> VirtualKeys::lines(const wchar_t* name) const
{
    std::vector<std::string> out;
    auto bytes = vkey::readFileBytes(folder_ + L"\\" + name);
    if (!bytes)
        return out;
    std::size_t at = 0;
    while (at < bytes->size()) {
        auto eol = bytes->find('\n', at);
        if (eol == std::string::npos)
            eol = bytes->size();
        std::string line = bytes->substr(at, eol - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
        at = eol + 1;
    }
    return out;
}

} // namespace z7::test
