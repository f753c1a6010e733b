// The registry exports: reads, writes and deletions in the 32-bit and the 64-bit
// registry view, whatever the view of the installer's own process.

#include "plugin_frame.h"
#include "plugin_handles.h"
#include "registry_request.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace plw {

namespace {

// Tokens longer than this are cut.
constexpr std::size_t kTokenCapacity = 1024;
// Text and binary values are read into this many bytes; longer values are cut.
constexpr DWORD kReadBytes = 260;

// RootKey::None, and any value outside the listed ones, gives a null handle.
HKEY rootHandle(RootKey root)
{
    switch (root) {
    case RootKey::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RootKey::CurrentUser:
        return HKEY_CURRENT_USER;
    case RootKey::Users:
        return HKEY_USERS;
    case RootKey::CurrentConfig:
        return HKEY_CURRENT_CONFIG;
    case RootKey::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RootKey::None:
        break;
    }
    return nullptr;
}

// One registry view: the flag that selects it and the trace texts for its failures.
struct View {
    REGSAM flag;
    const wchar_t* openError;
    const wchar_t* deleteError;
};
constexpr View kView64 { KEY_WOW64_64KEY, L"64bit  Reg open ERROR", L"64bit  Reg del ERROR" };
constexpr View kView32 { KEY_WOW64_32KEY, L"32 bit Reg open ERROR", L"32 bit Reg del ERROR" };

unique_hkey openKey(const RegRequest& request, const View& view)
{
    unique_hkey key;
    // Full access in the chosen view; the same opened key serves reading, counting subkeys and
    // deleting values.
    if (RegOpenKeyExW(rootHandle(request.root), request.subkey.c_str(), 0,
            KEY_ALL_ACCESS | view.flag, key.put())
        != ERROR_SUCCESS) {
        trace(view.openError);
        // Reset after failure so callers can test the owner alone, never a handle the failed call
        // left behind.
        key.reset();
    }
    return key;
}

// The first `limit` bytes of a value of any length; false when it cannot be read.
bool readValueBytes(HKEY key, const wchar_t* name, DWORD limit, std::vector<BYTE>& bytes)
{
    if (!key)
        return false;
    for (;;) {
        DWORD size = 0;
        // A first query with no buffer learns the current size; the value is then read whole and
        // only afterwards cut to limit.
        if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
            return false;
        bytes.assign(size, 0);
        const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, bytes.data(), &size);
        if (status == ERROR_MORE_DATA)
            continue; // the value grew in between
        if (status != ERROR_SUCCESS)
            return false;
        // A 300-byte string read with limit 260 keeps 260 bytes.
        bytes.resize(std::min(size, limit));
        return true;
    }
}

std::wstring readValueText(RegOperation operation, HKEY key, const wchar_t* name)
{
    if (operation == RegOperation::ReadDword) {
        DWORD value = 0, size = sizeof value;
        if (!key || RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size)
                != ERROR_SUCCESS) {
            trace(L"Could not get the Key Value.");
            // A failed read yields 0, so the result reads "0" whether the value is zero or
            // missing.
            value = 0;
        }
        return signedDecimal(value);
    }
    std::vector<BYTE> bytes;
    if (!readValueBytes(key, name, kReadBytes, bytes))
        trace(L"Could not get the Key Value.");
    if (operation == RegOperation::ReadBin)
        return hexFromBytes(bytes.data(), bytes.size());
    // Text: what fits into the buffer with its terminator, up to the first zero.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    std::copy_n(bytes.data(), text.size() * sizeof(wchar_t), reinterpret_cast<BYTE*>(text.data()));
    // Caps at 129 characters, one under the 130 that 260 bytes hold, so a 300-byte value ends as
    // at most 129 characters.
    text.resize(std::min<std::size_t>(wcsnlen(text.c_str(), text.size()), kReadBytes / sizeof(wchar_t) - 1));
    return text;
}

void read(RegOperation operation, const RegRequest& request)
{
    // 64-bit view first, then 32-bit; with both wanted, each writes $R0, so the 32-bit view's
    // value is the one left.
    for (const View* view : { &kView64, &kView32 }) {
        if (!(view == &kView64 ? request.view64 : request.view32))
            continue;
        const unique_hkey key = openKey(request, *view);
        // A failed open still writes a result, through the null-key branches of readValueText.
        setResult(readValueText(operation, key.get(), request.valueName.c_str()));
    }
}

void write(RegOperation operation, const RegRequest& request)
{
    // 32-bit view first; a create failure returns before the 64-bit view is tried, and write sets
    // no result either way.
    for (const View* view : { &kView32, &kView64 }) {
        if (!(view == &kView64 ? request.view64 : request.view32))
            continue;
        unique_hkey key;
        if (RegCreateKeyExW(rootHandle(request.root), request.subkey.c_str(), 0, nullptr,
                REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | view->flag, nullptr, key.put(), nullptr)
            != ERROR_SUCCESS) {
            trace(L"Reg Create ERROR");
            return;
        }
        LSTATUS status = ERROR_SUCCESS;
        const wchar_t* name = request.valueName.c_str();
        if (operation == RegOperation::WriteDword) {
            // Only this branch reads the data as decimal; the other two take it as text or as hex
            // digits.
            const DWORD value = dwordFromDecimal(request.data);
            status = RegSetValueExW(key.get(), name, 0, REG_DWORD,
                reinterpret_cast<const BYTE*>(&value), sizeof value);
        } else if (operation == RegOperation::WriteStr) {
            status = RegSetValueExW(key.get(), name, 0, REG_SZ,
                reinterpret_cast<const BYTE*>(request.data.c_str()),
                static_cast<DWORD>((request.data.size() + 1) * sizeof(wchar_t)));
        } else {
            const std::vector<std::uint8_t> bytes = bytesFromHex(request.data);
            status = RegSetValueExW(key.get(), name, 0, REG_BINARY, bytes.data(),
                static_cast<DWORD>(bytes.size()));
        }
        if (status != ERROR_SUCCESS)
            trace(L"Could not set the Key Value.");
    }
}

using RegDeleteKeyExWFn = LSTATUS(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

// Zero both when the key has no subkeys and when it cannot be opened or queried.
DWORD subkeyCount(const RegRequest& request, const View& view)
{
    const unique_hkey key = openKey(request, view);
    DWORD subkeys = 0;
    if (!key
        || RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
        return 0;
    return subkeys;
}

// Deletes root\subkey in one view unless "/ifempty" finds subkeys. A key that still has
// subkeys cannot be deleted.
bool deleteKeyInView(const RegRequest& request, const View& view, RegDeleteKeyExWFn deleteKeyEx)
{
    // A key that still has subkeys is left alone yet reported as success, so the export can still
    // answer 1.
    if (request.onlyIfEmpty && subkeyCount(request, view) > 0)
        return true;
    const HKEY root = rootHandle(request.root);
    // Without RegDeleteKeyExW the view flag cannot be passed, and RegDeleteKeyW deletes in the
    // process's own view.
    const LSTATUS status = deleteKeyEx ? deleteKeyEx(root, request.subkey.c_str(), view.flag, 0)
                                       : RegDeleteKeyW(root, request.subkey.c_str());
    return status == ERROR_SUCCESS;
}

void deleteKey(const RegRequest& request)
{
    // The library is freed when the export returns, after the last call through deleteKeyEx.
    const unique_hmodule advapi(LoadLibraryW(L"Advapi32.dll"));
    const auto deleteKeyEx = procAddress<RegDeleteKeyExWFn>(advapi.get(), "RegDeleteKeyExW");
    // The 64-bit view is handled only under WOW64 and when RegDeleteKeyExW exists; otherwise it is
    // skipped without failing.
    if (request.view64 && runningUnderWow64() && deleteKeyEx
        && !deleteKeyInView(request, kView64, deleteKeyEx)) {
        trace(kView64.deleteError);
        setResult(L"0");
        return;
    }
    // Reached after the 64-bit view succeeded or was skipped; any failure answers 0 and stops.
    if (request.view32 && !deleteKeyInView(request, kView32, deleteKeyEx)) {
        trace(kView32.deleteError);
        setResult(L"0");
        return;
    }
    setResult(L"1");
}

void deleteValue(const RegRequest& request)
{
    for (const View* view : { &kView64, &kView32 }) {
        // As in deleteKey, the 64-bit view counts only under WOW64; the first failing view stops
        // with 0, so a value already removed from the 64-bit view stays removed.
        const bool wanted = view == &kView64 ? request.view64 && runningUnderWow64() : request.view32;
        if (!wanted)
            continue;
        const unique_hkey key = openKey(request, *view);
        if (!key || RegDeleteValueW(key.get(), request.valueName.c_str()) != ERROR_SUCCESS) {
            trace(view->deleteError);
            setResult(L"0");
            return;
        }
    }
    setResult(L"1");
}

// Dispatches to the four handlers; read and write take the operation to pick the value type.
void runOperation(RegOperation operation, const RegRequest& request)
{
    switch (operation) {
    case RegOperation::ReadDword:
    case RegOperation::ReadStr:
    case RegOperation::ReadBin:
        read(operation, request);
        break;
    case RegOperation::WriteDword:
    case RegOperation::WriteStr:
    case RegOperation::WriteBin:
        write(operation, request);
        break;
    case RegOperation::DeleteKey:
        deleteKey(request);
        break;
    case RegOperation::DeleteValue:
        deleteValue(request);
        break;
    }
}

void registryExport(RegOperation operation)
{
    enableDebugPrivilege();
    // Tokens are popped one at a time and handed to the loop, which decides after each one whether
    // to pop more, stop or run.
    RegTokenLoop loop(operation, runningUnderWow64());
    std::wstring token;
    for (;;) {
        // An empty stack leaves token holding the previous text, and reseen tells the loop that it
        // is the same token again.
        const bool reseen = !popParameter(token, kTokenCapacity);
        switch (loop.feed(token, reseen)) {
        case TokenStep::NextToken:
            continue;
        case TokenStep::EndWithZero:
            trace(L"Missing parameter");
            setResult(L"0");
            return;
        // Ends without touching $R0, so it keeps whatever it held before the call.
        case TokenStep::EndSilently:
            trace(L"Not a root key");
            return;
        case TokenStep::Run:
            // Runs once, on the request the loop assembled from the tokens.
            runOperation(operation, loop.request());
            return;
        }
    }
}

} // namespace

} // namespace plw

// Each export is one operation through the same token loop.
PLW_EXPORT(ReadRegDWORD) { plw::registryExport(plw::RegOperation::ReadDword); }
PLW_EXPORT(ReadRegStr) { plw::registryExport(plw::RegOperation::ReadStr); }
PLW_EXPORT(ReadRegBin) { plw::registryExport(plw::RegOperation::ReadBin); }
PLW_EXPORT(WriteRegDWORD) { plw::registryExport(plw::RegOperation::WriteDword); }
PLW_EXPORT(WriteRegStr) { plw::registryExport(plw::RegOperation::WriteStr); }
PLW_EXPORT(WriteRegBin) { plw::registryExport(plw::RegOperation::WriteBin); }
PLW_EXPORT(DeleteRegKey) { plw::registryExport(plw::RegOperation::DeleteKey); }
PLW_EXPORT(DeleteRegValue) { plw::registryExport(plw::RegOperation::DeleteValue); }
