// Process, module and system queries: FindProc, GetDllOwnerProcName, GetSysVersion,
// IsSupport64 and CheckATLVersion.

#include "process_queries.h"

#include "four_part_version.h"
#include "plugin_frame.h"
#include "plugin_handles.h"
#include "registry_request.h"

#include <tlhelp32.h>

#include <cwchar>
#include <vector>

namespace plw {

namespace {

constexpr std::size_t kMaxProcessName = 260;
// Parameter capacities for the exports: kTextCapacity for names and message texts, kShortCapacity
// for class identifiers and version text.
constexpr std::size_t kTextCapacity = 1024;
constexpr std::size_t kShortCapacity = 260;

// The process-status functions, loaded at run time.
class Psapi {
public:
    // loaded() must be checked before any other member, because the queries call through these
    // pointers without testing them.
    Psapi()
        : module_(LoadLibraryW(L"PSAPI.DLL"))
        , enumProcesses_(procAddress<EnumProcessesFn>(module_.get(), "EnumProcesses"))
        , enumProcessModules_(procAddress<EnumProcessModulesFn>(module_.get(), "EnumProcessModules"))
        , moduleBaseName_(procAddress<GetModuleBaseNameWFn>(module_.get(), "GetModuleBaseNameW"))
    {
    }
    bool loaded() const { return enumProcesses_ && enumProcessModules_ && moduleBaseName_; }

    // Every process identifier of the system.
    bool processIds(std::vector<DWORD>& ids) const
    {
        // Starts with room for 1024 identifiers and doubles while the answer fills the whole
        // buffer, since a full buffer cannot be told from a cut list: 4096 bytes offered and 4096
        // returned asks again with 2048.
        ids.assign(1024, 0);
        for (;;) {
            DWORD bytes = 0;
            const auto offered = static_cast<DWORD>(ids.size() * sizeof(DWORD));
            if (!enumProcesses_(ids.data(), offered, &bytes))
                return false;
            if (bytes < offered) {
                ids.resize(bytes / sizeof(DWORD));
                return true;
            }
            ids.resize(ids.size() * 2); // the list may have been cut: ask again with more room
        }
    }

    // The modules of a process opened for querying and reading; empty when they cannot be
    // walked.
    std::vector<HMODULE> modules(HANDLE process) const
    {
        std::vector<HMODULE> list(256);
        for (;;) {
            DWORD bytes = 0;
            const auto offered = static_cast<DWORD>(list.size() * sizeof(HMODULE));
            if (!enumProcessModules_(process, list.data(), offered, &bytes))
                return {};
            // The call reports the bytes all handles need; when that is more than was offered, the
            // list is resized to exactly that and walked again, since the module count can change
            // between calls.
            if (bytes <= offered) {
                list.resize(bytes / sizeof(HMODULE));
                return list;
            }
            list.resize(bytes / sizeof(HMODULE));
        }
    }

    std::wstring baseName(HANDLE process, HMODULE module) const
    {
        wchar_t name[MAX_PATH] = {};
        const DWORD length = moduleBaseName_(process, module, name, MAX_PATH);
        // The length is capped at the buffer, and a failed lookup returns 0, giving an empty name.
        return std::wstring(name, std::min<DWORD>(length, MAX_PATH));
    }

private:
    using EnumProcessesFn = BOOL(WINAPI*)(DWORD*, DWORD, DWORD*);
    using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
    using GetModuleBaseNameWFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPWSTR, DWORD);

    unique_hmodule module_;
    EnumProcessesFn enumProcesses_;
    EnumProcessModulesFn enumProcessModules_;
    GetModuleBaseNameWFn moduleBaseName_;
};

std::wstring upperCase(std::wstring text)
{
    // Upper-cases in place with the system's rules, so both sides of a name comparison must pass
    // through here.
    if (!text.empty())
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The full path of a process's executable; empty when it cannot be queried.
std::wstring imagePath(DWORD processId)
{
    // Limited query rights are enough for the image name and can be granted where the rights that
    // walking modules needs are refused.
    const unique_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return {};
    // 32768 characters holds the longest extended path; on success length is rewritten to the
    // characters written, without the terminator.
    std::vector<wchar_t> path(32768);
    DWORD length = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &length))
        return {};
    return std::wstring(path.data(), length);
}

std::wstring fileNamePart(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    // Both slash kinds count as separators; a path with neither is returned whole, and an empty
    // path gives an empty name.
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The file name of a process's executable: its first module's base name, or, when its
// modules cannot be walked, its image's. Empty when the process cannot be named.
std::wstring processFileName(const Psapi& psapi, DWORD processId)
{
    // Walking modules needs query and read rights; the first module listed is the executable
    // itself.
    const unique_handle process(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (process) {
        const std::vector<HMODULE> modules = psapi.modules(process.get());
        if (!modules.empty()) {
            std::wstring name = psapi.baseName(process.get(), modules.front());
            if (!name.empty())
                return name;
        }
    }
    // Reached when the process cannot be opened with those rights, lists no modules, or its first
    // module has no name.
    return fileNamePart(imagePath(processId));
}

int findProcessNt(const std::wstring& upperName)
{
    const Psapi psapi;
    std::vector<DWORD> ids;
    // Either failure, missing library functions or a failed enumeration, is reported as 605.
    if (!psapi.loaded() || !psapi.processIds(ids))
        return kProcessEnumerationFailed;
    for (const DWORD id : ids) {
        const std::wstring name = processFileName(psapi, id);
        if (!name.empty() && upperCase(name) == upperName)
            return kProcessRunning;
    }
    return kProcessNotRunning;
}

// Windows 9x: the modules of every process from tool-help snapshots.
int findProcess9x(const std::wstring& upperName)
{
    using SnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
    using ProcessWalkFn = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32W*);
    using ModuleWalkFn = BOOL(WINAPI*)(HANDLE, MODULEENTRY32W*);
    const HMODULE kernel = GetModuleHandleW(L"Kernel32.DLL");
    const auto snapshot = procAddress<SnapshotFn>(kernel, "CreateToolhelp32Snapshot");
    const auto processFirst = procAddress<ProcessWalkFn>(kernel, "Process32FirstW");
    const auto processNext = procAddress<ProcessWalkFn>(kernel, "Process32NextW");
    const auto moduleFirst = procAddress<ModuleWalkFn>(kernel, "Module32FirstW");
    const auto moduleNext = procAddress<ModuleWalkFn>(kernel, "Module32NextW");
    // The tool-help functions are looked up at run time; any one missing ends the search with 605.
    if (!snapshot || !processFirst || !processNext || !moduleFirst || !moduleNext)
        return kProcessEnumerationFailed;
    const unique_file processes(snapshot(TH32CS_SNAPPROCESS, 0));
    if (!processes)
        return kProcessEnumerationFailed;
    PROCESSENTRY32W process {};
    process.dwSize = sizeof process;
    for (BOOL more = processFirst(processes.get(), &process); more;
         more = processNext(processes.get(), &process)) {
        // Processes whose module snapshot cannot be taken are skipped; the process snapshot closes
        // when the function returns, found or not.
        const unique_file modules(snapshot(TH32CS_SNAPMODULE, process.th32ProcessID));
        if (!modules)
            continue;
        MODULEENTRY32W module {};
        module.dwSize = sizeof module;
        for (BOOL moreModules = moduleFirst(modules.get(), &module); moreModules;
             moreModules = moduleNext(modules.get(), &module))
            if (upperCase(module.szModule) == upperName)
                return kProcessRunning;
    }
    return kProcessNotRunning;
}

// The executables of the processes that hold a module of that base name (ASCII letters
// compared without case), each once. Only processes whose modules can be walked are seen.
std::vector<std::wstring> moduleOwners(const std::wstring& moduleName)
{
    std::vector<std::wstring> owners;
    const Psapi psapi;
    std::vector<DWORD> ids;
    if (!psapi.loaded() || !psapi.processIds(ids))
        return owners;
    for (const DWORD id : ids) {
        // A process that cannot be opened for reading is left out rather than failing the whole
        // query.
        const unique_handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
        if (!process)
            continue;
        for (const HMODULE module : psapi.modules(process.get())) {
            if (equalsIgnoringAsciiCase(psapi.baseName(process.get(), module), moduleName)) {
                // The break records each process once even when it holds several matching modules;
                // an owner whose image cannot be queried is added as an empty string.
                owners.push_back(imagePath(id));
                break;
            }
        }
    }
    return owners;
}

} // namespace

int findProcess(std::wstring_view fileName)
{
    // An empty name, which is also what FindProc passes when the stack was empty, gives 632 before
    // the system is asked anything.
    if (fileName.empty() || fileName.size() > kMaxProcessName)
        return kBadProcessName;
    const std::wstring upperName = upperCase(std::wstring(fileName));
    SystemVersion version;
    if (!readSystemVersion(version))
        return kNoSystemVersion;
    // The NT and 9x platforms are enumerated differently; any other platform identifier gives 607.
    if (version.platform == kPlatformNt)
        return findProcessNt(upperName);
    if (version.platform == kPlatformWin9x)
        return findProcess9x(upperName);
    return kUnknownPlatform;
}

namespace {

// The product version text of a file's version resource, in its first language and code
// page; empty when there is none.
std::wstring productVersionText(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        return {};
    const WORD* translation = nullptr;
    UINT length = 0;
    // The translation table holds pairs of WORDs, language then code page; fewer than 4 bytes
    // means there is no pair to use.
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
            reinterpret_cast<void**>(const_cast<WORD**>(&translation)), &length)
        || length < 2 * sizeof(WORD))
        return {};
    wchar_t query[64];
    // Formats the first pair as eight hex digits: language 0x0409 with code page 0x04b0 gives
    // \StringFileInfo\040904b0\ProductVersion.
    swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]);
    const wchar_t* text = nullptr;
    if (!VerQueryValueW(info.data(), query, reinterpret_cast<void**>(const_cast<wchar_t**>(&text)), &length)
        || !text)
        return {};
    // The reported length counts characters and may include the terminator; wcsnlen cuts at the
    // first zero.
    return std::wstring(text, wcsnlen(text, length));
}

// The path of a registered in-process server; false when the class is not registered.
bool inprocServerPath(const std::wstring& classId, std::wstring& path)
{
    unique_hkey key;
    const std::wstring subkey = L"CLSID\\" + classId + L"\\InprocServer32";
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return false;
    // At most 260 bytes, terminated here whether or not the value carries its terminator.
    wchar_t buffer[260 / sizeof(wchar_t) + 1] = {};
    // Offers 260 bytes, the buffer less its last character, so that character always stays zero; a
    // longer value makes the query fail and the class counts as unregistered.
    DWORD bytes = 260;
    if (RegQueryValueExW(key.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes)
        != ERROR_SUCCESS)
        return false;
    // bytes now holds what was written, so 260 bytes give at most 130 characters.
    path.assign(buffer, wcsnlen(buffer, bytes / sizeof(wchar_t)));
    return true;
}

} // namespace

} // namespace plw

PLW_EXPORT(FindProc)
{
    std::wstring name;
    // With an empty stack, name stays empty and the result is 632.
    plw::popParameter(name, plw::kTextCapacity);
    plw::setResult(std::to_wstring(plw::findProcess(name)));
}

PLW_EXPORT(GetDllOwnerProcName)
{
    plw::enableDebugPrivilege();
    std::wstring moduleName, caption, message;
    // Parameters come in the order module name, caption, message; each is popped only if the one
    // before it was there.
    if (plw::popParameter(moduleName, plw::kTextCapacity) && plw::popParameter(caption, plw::kTextCapacity))
        plw::popParameter(message, plw::kTextCapacity);
    for (;;) {
        // Scanned afresh on every round, so after OK the box reappears only while some process
        // still holds the module.
        const std::vector<std::wstring> owners = plw::moduleOwners(moduleName);
        if (owners.empty()) {
            plw::setResult(L"OK");
            return;
        }
        std::wstring text = message + L"\n\n";
        for (const auto& owner : owners)
            text += owner + L"\n";
        // A box that cannot be shown counts as cancelled rather than asking again at once.
        const int answer = MessageBoxW(plw::callerWindow(), text.c_str(), caption.c_str(),
            MB_OKCANCEL | MB_TOPMOST);
        if (answer != IDOK) {
            plw::setResult(L"CANCEL");
            return;
        }
    }
}

PLW_EXPORT(GetSysVersion)
{
    plw::SystemVersion version;
    // $R0 gets the name built from the version, or "unknown" when the version cannot be read.
    plw::setResult(plw::readSystemVersion(version) ? plw::systemVersionName(version) : L"unknown");
}

PLW_EXPORT(IsSupport64)
{
    // 1 only for a 32-bit process under WOW64; a native 64-bit process gives 0.
    plw::setResult(plw::runningUnderWow64() ? L"1" : L"0");
}

PLW_EXPORT(CheckATLVersion)
{
    std::wstring classId, versionText;
    if (plw::popParameter(classId, plw::kShortCapacity))
        plw::popParameter(versionText, plw::kShortCapacity);
    std::wstring path;
    // An unregistered class gives 1, the same answer as an older control.
    if (!plw::inprocServerPath(classId, path)) {
        plw::trace(L"Control not registered");
        plw::setResult(L"1");
        return;
    }
    // Both texts go through the same 255-byte ANSI cut, so they are parsed alike; a file without a
    // product version parses as 0.0.0.0.
    const auto wanted = plw::parseFourPartVersion(plw::toAnsi(versionText, 255));
    const auto installed = plw::parseFourPartVersion(plw::toAnsi(plw::productVersionText(path), 255));
    // Lower means the installed version is below the wanted one, giving 1; equal or higher gives
    // 0. Wanted 9.0.30729.1 against installed 9.0.21022.8 gives 1.
    plw::setResult(plw::compareVersions(wanted, installed) == plw::VersionOrder::Lower ? L"1" : L"0");
}
