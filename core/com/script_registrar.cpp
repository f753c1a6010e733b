/*
 * Turns a parsed registry script into registry changes. applyRegistryScript walks each root's keys
 * in order through registerKey or unregisterKey, which recurse into subkeys while holding the
 * parent key open. applyScriptResource reads the script text from a module resource and converts
 * the wide replacements to UTF-8 for the parser. It then parses the script and applies it. toUtf8
 * and fromUtf8 bridge the parser's UTF-8 and the wide registry API.
 */
#include "script_registrar.h"

#include "win_handles.h"

namespace z7::com {
namespace {

constexpr REGSAM kAccess = KEY_READ | KEY_WRITE;

HKEY rootKey(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser:
        return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    }
    // Reached only for a value outside the enumeration.
    return HKEY_CLASSES_ROOT;
}

// Either status means the key or value is absent, which removal treats as done.
bool missing(LSTATUS status)
{
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

LSTATUS setValue(HKEY key, const ScriptValue& value)
{
    const std::wstring name = fromUtf8(value.name);
    // A null value name addresses the key's default value.
    const wchar_t* valueName = value.name.empty() ? nullptr : name.c_str();
    if (value.isNumber) {
        const DWORD data = value.number;
        return RegSetValueExW(
            key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    }
    const std::wstring text = fromUtf8(value.text);
    // The REG_SZ size counts bytes including the terminating null: abc takes (3 + 1) * 2 = 8
    // bytes.
    return RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LSTATUS registerKey(HKEY parent, const ScriptKey& key)
{
    const std::wstring name = fromUtf8(key.name);
    // A ForceRemove key is wiped with its subtree before it is recreated, so nothing outside the
    // script survives under it; a key not yet present is no error.
    if (key.removal == KeyRemoval::ForceRemove) {
        const LSTATUS removed = RegDeleteTreeW(parent, name.c_str());
        if (removed != ERROR_SUCCESS && !missing(removed))
            return removed;
    }
    unique_hkey opened;
    // Creates the key or opens the existing one. Values are written before subkeys, and the first
    // failing status returns with earlier writes left in place.
    LSTATUS status = RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
        kAccess, nullptr, opened.put(), nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    for (const ScriptValue& value : key.values)
        if ((status = setValue(opened.get(), value)) != ERROR_SUCCESS)
            return status;
    for (const ScriptKey& subkey : key.subkeys)
        if ((status = registerKey(opened.get(), subkey)) != ERROR_SUCCESS)
            return status;
    return ERROR_SUCCESS;
}

LSTATUS unregisterKey(HKEY parent, const ScriptKey& key)
{
    const std::wstring name = fromUtf8(key.name);
    // Normal and ForceRemove keys both go with their whole subtree, so their listed values and
    // subkeys need no walk.
    if (key.removal != KeyRemoval::NoRemove) {
        // The key itself goes with its subtree.
        const LSTATUS status = RegDeleteTreeW(parent, name.c_str());
        return status == ERROR_SUCCESS || missing(status) ? ERROR_SUCCESS : status;
    }
    unique_hkey opened;
    // A NoRemove key stays; only its listed values and subkeys are removed, and an absent key
    // counts as done.
    LSTATUS status = RegOpenKeyExW(parent, name.c_str(), 0, kAccess, opened.put());
    if (missing(status))
        return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS)
        return status;
    for (const ScriptValue& value : key.values) {
        const std::wstring valueName = fromUtf8(value.name);
        status = RegDeleteValueW(opened.get(), value.name.empty() ? nullptr : valueName.c_str());
        if (status != ERROR_SUCCESS && !missing(status))
            return status;
    }
    for (const ScriptKey& subkey : key.subkeys)
        if ((status = unregisterKey(opened.get(), subkey)) != ERROR_SUCCESS)
            return status;
    return ERROR_SUCCESS;
}

} // namespace

std::string toUtf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // The first call measures, the second converts into a buffer of that size; a failed measure
    // yields an empty string.
    const int n = WideCharToMultiByte(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
            nullptr, nullptr);
    return out;
}

std::wstring fromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    const int n
        = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

HRESULT applyRegistryScript(const RegistryScript& script, bool registering)
{
    for (const ScriptRoot& root : script.roots) {
        for (const ScriptKey& key : root.keys) {
            const LSTATUS status = registering ? registerKey(rootKey(root.root), key)
                                               : unregisterKey(rootKey(root.root), key);
            if (status != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(status);
        }
    }
    return S_OK;
}

HRESULT applyScriptResource(HMODULE module, UINT id,
    const std::map<std::string, std::wstring>& replacements, bool registering)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
    if (!found)
        return HRESULT_FROM_WIN32(GetLastError());
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return HRESULT_FROM_WIN32(GetLastError());
    // SizeofResource gives the length, so the text needs no terminating null.
    const std::string_view text(static_cast<const char*>(bytes), SizeofResource(module, found));

    std::map<std::string, std::string> utf8;
    for (const auto& [name, value] : replacements)
        utf8[name] = toUtf8(value);
    const std::optional<RegistryScript> script = parseRegistryScript(text, utf8);
    // Parse errors carry no Win32 code and map to E_UNEXPECTED; no reason is requested.
    if (!script)
        return E_UNEXPECTED;
    return applyRegistryScript(*script, registering);
}

} // namespace z7::com
