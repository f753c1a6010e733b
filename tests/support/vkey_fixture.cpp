/*
 * Gives tests the build-time fixture files and a private virtual-key folder. VirtualKeys creates
 * its TempFolder member before the constructor body runs, then points Z7VKEY_DIR at it, so the key
 * library and the pad find keys, faults, answers and logs there. Keys are stored and read through
 * the library's slot functions. The text files are written whole, and the logs are read back one
 * entry per line.
 */
#include "vkey_fixture.h"

namespace z7::test {

std::wstring fixturePath(const wchar_t* name)
{
    return std::wstring(Z7_FIXTURE_DIR) + L"\\" + name;
}

std::vector<std::uint8_t> readFixture(const wchar_t* name)
{
    auto bytes = vkey::readFileBytes(fixturePath(name));
    // A missing fixture is a non-fatal failure: the test goes on with an empty vector.
    EXPECT_TRUE(bytes) << "missing fixture " << vkey::narrow(name);
    return bytes ? std::vector<std::uint8_t>(bytes->begin(), bytes->end())
                 : std::vector<std::uint8_t> {};
}

VirtualKeys::VirtualKeys() { SetEnvironmentVariableW(L"Z7VKEY_DIR", folder().c_str()); }

// The variable is cleared in the destructor body, before folder_ and its contents are removed.
VirtualKeys::~VirtualKeys() { SetEnvironmentVariableW(L"Z7VKEY_DIR", nullptr); }

vkey::VirtualKey VirtualKeys::makeKey(const std::string& serial, const std::string& device)
{
    vkey::VirtualKey key;
    key.serial = serial;
    key.device = device;
    // The label takes the serial's last four characters, or the whole serial if it has four or
    // fewer. For "PLW0000000000002" that is "0002".
    key.label = "U-shield " + serial.substr(serial.size() > 4 ? serial.size() - 4 : 0);
    return key;
}

void VirtualKeys::plug(std::uint32_t slot, const vkey::VirtualKey& key)
{
    // ASSERT_TRUE inside a void helper ends only this helper on failure; the calling test keeps
    // running.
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
    ASSERT_TRUE(vkey::writeStateFile(name, bytes));
}

void VirtualKeys::setFaults(const std::string& lines) { writeRaw(L"faults.txt", lines); }

void VirtualKeys::queueAnswers(const std::vector<std::string>& answers)
{
    std::string text;
    // Each answer ends with a newline, so the last answer is a full line too.
    for (const auto& a : answers)
        text += a + "\n";
    writeRaw(L"answers.txt", text);
}

std::vector<std::string> VirtualKeys::remainingAnswers() const { return lines(L"answers.txt"); }
std::vector<std::string> VirtualKeys::shown() const { return lines(L"shown.log"); }
std::vector<std::string> VirtualKeys::calls() const { return lines(L"calls.log"); }

void VirtualKeys::clearLogs()
{
    vkey::removeStateFile(L"shown.log");
    vkey::removeStateFile(L"calls.log");
}

std::vector<std::string> VirtualKeys::lines(const wchar_t* name) const
{
    std::vector<std::string> out;
    auto bytes = vkey::readStateFile(name);
    if (!bytes)
        return out;
    // Splits on '\n' and drops one trailing '\r' from each line. A final newline adds no empty
    // entry, but empty lines in between are kept. "a\r\n\nb\n" gives {"a", "", "b"}.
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
