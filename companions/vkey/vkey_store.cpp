#include "vkey_store.h"

#include "secure_buffer.h"
#include "state_lines.h"
#include "win_handles.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace z7::vkey {
namespace {

// How long a process waits for the folder's lock; only a stuck holder takes this long.
constexpr DWORD kLockWaitMs = 10000;
// How long an open, rename or delete that meets another process's handle is tried again.
constexpr ULONGLONG kRetryForMs = 2000;

std::wstring inDirectory(const wchar_t* name) { return keyDirectory() + L"\\" + name; }

// The conflicts that another process's open handle causes and that end when it closes
// it: a sharing or lock violation, or (a file being replaced or deleted) access denied.
bool passingConflict(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
        || error == ERROR_ACCESS_DENIED;
}

// Runs `step` until it succeeds, fails for another reason or kRetryForMs have passed;
// the last error is the step's own.
template <typename Step> bool retried(Step step)
{
    const ULONGLONG until = GetTickCount64() + kRetryForMs;
    for (DWORD pause = 1;; pause = std::min<DWORD>(pause * 2, 50)) {
        if (step())
            return true;
        const DWORD error = GetLastError();
        if (!passingConflict(error) || GetTickCount64() >= until) {
            SetLastError(error);
            return false;
        }
        Sleep(pause);
    }
}

unique_file openRetried(const std::wstring& path, DWORD access, DWORD share, DWORD disposition)
{
    unique_file file;
    retried([&] {
        file.reset(CreateFileW(
            path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
        return static_cast<bool>(file);
    });
    return file;
}

// The name of the folder's lock: the folder's full path, upper-cased, hashed (FNV-1a),
// so that every spelling of one folder names one lock.
std::wstring lockName()
{
    const std::wstring folder = keyDirectory();
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(
            folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) {
            full = folder;
            break;
        }
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
        full.pop_back();
    std::wstring upper(full.size(), L'\0');
    if (full.empty()
        || LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.data(),
               static_cast<int>(full.size()), upper.data(), static_cast<int>(upper.size()), nullptr,
               nullptr, 0)
            == 0)
        upper = full;
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (wchar_t c : upper) {
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 0x100000001B3ull;
    }
    wchar_t name[40];
    swprintf(name, 40, L"Local\\Z7VKey-%016llX", static_cast<unsigned long long>(hash));
    return name;
}

void appendLine(const wchar_t* name, const std::string& line)
{
    const FolderLock lock;
    if (!lock.held())
        return;
    unique_file file = openRetried(
        inDirectory(name), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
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

// The folder an installation chose for every stand-in of the machine, 32-bit and 64-bit
// alike (they live in different folders but must see the same keys); empty when none.
std::wstring installedKeyDirectory()
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstalledKeyDirectoryKey, 0,
            KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
        return {};
    const unique_hkey key(opened);
    wchar_t buffer[MAX_PATH] = {};
    DWORD type = 0;
    DWORD size = sizeof(buffer) - sizeof(wchar_t); // the last character stays the terminator
    if (RegQueryValueExW(key.get(), kInstalledKeyDirectoryValue, nullptr, &type,
            reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS || type != REG_SZ)
        return {};
    return buffer;
}

std::wstring keyDirectory()
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"Z7VKEY_DIR", buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        return buffer;
    std::wstring installed = installedKeyDirectory();
    if (!installed.empty())
        return installed;
    return moduleFolder() + L"\\vkeys";
}

std::wstring keyFilePath(std::uint32_t slot)
{
    return keyDirectory() + L"\\slot" + std::to_wstring(slot) + L".key";
}

FolderLock::FolderLock()
    : mutex_(CreateMutexW(nullptr, FALSE, lockName().c_str()))
{
    if (!mutex_)
        return;
    const DWORD waited = WaitForSingleObject(mutex_.get(), kLockWaitMs);
    // An abandoned lock is ours too: its holder ended without giving it back.
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

FolderLock::~FolderLock()
{
    if (held_)
        ReleaseMutex(mutex_.get());
}

std::vector<PresentKey> presentKeys()
{
    std::vector<PresentKey> keys;
    const FolderLock lock;
    if (!lock.held())
        return keys;
    WIN32_FIND_DATAW data;
    unique_find find(FindFirstFileW(inDirectory(L"slot*.key").c_str(), &data));
    if (!find)
        return keys;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (const auto slot = slotOfFileName(data.cFileName))
            if (const auto key = loadKey(*slot))
                keys.push_back({ *slot, key->insertion });
    } while (FindNextFileW(find.get(), &data));
    std::sort(keys.begin(), keys.end(),
        [](const PresentKey& a, const PresentKey& b) { return a.slot < b.slot; });
    return keys;
}

std::vector<std::uint32_t> presentSlots()
{
    std::vector<std::uint32_t> slots;
    for (const PresentKey& key : presentKeys())
        slots.push_back(key.slot);
    return slots;
}

std::optional<VirtualKey> loadKey(std::uint32_t slot)
{
    const FolderLock lock;
    if (!lock.held())
        return std::nullopt;
    auto bytes = readFileBytes(keyFilePath(slot));
    if (!bytes)
        return std::nullopt;
    return parseKeyFile(*bytes);
}

bool saveKey(std::uint32_t slot, const VirtualKey& key)
{
    const FolderLock lock;
    return lock.held() && writeFileAtomically(keyFilePath(slot), formatKeyFile(key));
}

bool removeKey(std::uint32_t slot)
{
    const FolderLock lock;
    const std::wstring path = keyFilePath(slot);
    return lock.held() && retried([&] { return DeleteFileW(path.c_str()) != 0; });
}

void logCall(const std::string& line) { appendLine(L"calls.log", line); }
void logShown(const std::string& line) { appendLine(L"shown.log", line); }

std::optional<std::string> readStateFile(const wchar_t* name)
{
    const FolderLock lock;
    if (!lock.held())
        return std::nullopt;
    return readFileBytes(inDirectory(name));
}

bool writeStateFile(const wchar_t* name, const std::string& bytes)
{
    const FolderLock lock;
    return lock.held() && writeFileAtomically(inDirectory(name), bytes);
}

bool removeStateFile(const wchar_t* name)
{
    const FolderLock lock;
    const std::wstring path = inDirectory(name);
    return lock.held() && retried([&] { return DeleteFileW(path.c_str()) != 0; });
}

std::optional<std::uint32_t> injectedFault(const char* function)
{
    const auto bytes = readStateFile(L"faults.txt");
    return bytes ? faultOfList(*bytes, function) : std::nullopt;
}

bool scriptedMode()
{
    return GetFileAttributesW(inDirectory(L"answers.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> popAnswer()
{
    const FolderLock lock;
    if (!lock.held())
        return std::nullopt;
    const std::wstring path = inDirectory(L"answers.txt");
    auto bytes = readFileBytes(path);
    if (!bytes || bytes->empty())
        return std::nullopt;
    const QueueHead head = queueHead(*bytes);
    std::string answer(head.answer);
    std::string rest = bytes->substr(head.rest);
    writeFileAtomically(path, rest);
    // Queued answers may hold PINs: no copy but the one handed out outlives this call.
    secureWipe(bytes->data(), bytes->size());
    secureWipe(rest.data(), rest.size());
    return answer;
}

std::optional<std::string> readFileBytes(const std::wstring& path)
{
    const unique_file file = openRetried(
        path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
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
    // Beside the target (a rename within the folder), named after this thread.
    const std::wstring temp = path + L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(GetCurrentThreadId());
    {
        unique_file file = openRetried(temp, GENERIC_WRITE, 0, CREATE_ALWAYS);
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
    // Replacing a file that another process has open fails while it stays open.
    if (!retried([&] {
            return MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        })) {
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
