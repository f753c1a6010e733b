#include "vkey_store.h"

#include "secure_buffer.h"
#include "win_handles.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace z7::vkey {
namespace {

std::wstring inDirectory(const wchar_t* name) { return keyDirectory() + L"\\" + name; }

void appendLine(const wchar_t* name, const std::string& line)
{
    unique_file file(CreateFileW(inDirectory(name).c_str(), FILE_APPEND_DATA,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The slot named by a file "slot<N>.key", if the name has that form.
std::optional<std::uint32_t> slotOfFileName(const wchar_t* name)
{
    if (_wcsnicmp(name, L"slot", 4) != 0)
        return std::nullopt;
    const wchar_t* p = name + 4;
    std::uint64_t slot = 0;
    std::size_t digits = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p, ++digits) {
        slot = slot * 10 + static_cast<std::uint32_t>(*p - L'0');
        if (slot > 0x0FFFFFFF)
            return std::nullopt;
    }
    if (digits == 0 || _wcsicmp(p, L".key") != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(slot);
}

} // namespace

std::wstring moduleFolder()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&moduleFolder), &self);
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return L".";
        if (n < path.size()) {
            std::wstring file(path.data(), n);
            const auto slash = file.find_last_of(L"\\/");
            return slash == std::wstring::npos ? std::wstring(L".") : file.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
}

std::wstring keyDirectory()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"Z7VKEY_DIR", buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        return buffer;
    return moduleFolder() + L"\\vkeys";
}

std::wstring keyFilePath(std::uint32_t slot)
{
    return keyDirectory() + L"\\slot" + std::to_wstring(slot) + L".key";
}

std::vector<std::uint32_t> presentSlots()
{
    std::vector<std::uint32_t> slots;
    WIN32_FIND_DATAW data;
    unique_find find(FindFirstFileW(inDirectory(L"slot*.key").c_str(), &data));
    if (!find)
        return slots;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (auto slot = slotOfFileName(data.cFileName); slot && loadKey(*slot))
            slots.push_back(*slot);
    } while (FindNextFileW(find.get(), &data));
    std::sort(slots.begin(), slots.end());
    return slots;
}

std::optional<VirtualKey> loadKey(std::uint32_t slot)
{
    auto bytes = readFileBytes(keyFilePath(slot));
    if (!bytes)
        return std::nullopt;
    return parseKeyFile(*bytes);
}

bool saveKey(std::uint32_t slot, const VirtualKey& key)
{
    return writeFileAtomically(keyFilePath(slot), formatKeyFile(key));
}

bool removeKey(std::uint32_t slot) { return DeleteFileW(keyFilePath(slot).c_str()) != 0; }

void logCall(const std::string& line) { appendLine(L"calls.log", line); }
void logShown(const std::string& line) { appendLine(L"shown.log", line); }

std::optional<std::uint32_t> injectedFault(const char* function)
{
    auto bytes = readFileBytes(inDirectory(L"faults.txt"));
    if (!bytes)
        return std::nullopt;
    const std::string name = std::string(function) + " ";
    std::size_t at = 0;
    while (at < bytes->size()) {
        auto eol = bytes->find('\n', at);
        if (eol == std::string::npos)
            eol = bytes->size();
        const std::string line = bytes->substr(at, eol - at);
        at = eol + 1;
        if (line.compare(0, name.size(), name) == 0) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(line.c_str() + name.size(), &end, 0);
            return static_cast<std::uint32_t>(value);
        }
    }
    return std::nullopt;
}

bool scriptedMode()
{
    return GetFileAttributesW(inDirectory(L"answers.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> popAnswer()
{
    const std::wstring path = inDirectory(L"answers.txt");
    auto bytes = readFileBytes(path);
    if (!bytes || bytes->empty())
        return std::nullopt;
    auto eol = bytes->find('\n');
    std::string answer = bytes->substr(0, eol);
    if (!answer.empty() && answer.back() == '\r')
        answer.pop_back();
    std::string rest = eol == std::string::npos ? std::string() : bytes->substr(eol + 1);
    writeFileAtomically(path, rest);
    // Queued answers may hold PINs: no copy but the one handed out outlives this call.
    secureWipe(bytes->data(), bytes->size());
    secureWipe(rest.data(), rest.size());
    return answer;
}

std::optional<std::string> readFileBytes(const std::wstring& path)
{
    unique_file file(CreateFileW(path.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return std::nullopt;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (1 << 20))
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty()
        && (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)
            || read != bytes.size()))
        return std::nullopt;
    return bytes;
}

bool writeFileAtomically(const std::wstring& path, const std::string& bytes)
{
    const std::wstring temp = path + L".tmp" + std::to_wstring(GetCurrentProcessId());
    {
        unique_file file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        DWORD written = 0;
        if (!WriteFile(
                file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            || written != bytes.size()) {
            file.reset();
            DeleteFileW(temp.c_str());
            return false;
        }
    }
    if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int n
        = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

} // namespace z7::vkey
