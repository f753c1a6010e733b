// Applies a registry script (registry_script.h) to the registry: registering writes its
// keys and values, unregistering removes them as the script's removal marks say. A key
// or value already missing counts as removed.
#pragma once

#include "registry_script.h"

#include <windows.h>

#include <map>
#include <string>

namespace z7::com {

HRESULT applyRegistryScript(const RegistryScript& script, bool registering);

// The script stored as resource `id` of type "REGISTRY" in `module` (UTF-8 text),
// with its %NAME% replacements (wide texts, stored as UTF-8).
HRESULT applyScriptResource(HMODULE module, UINT id,
    const std::map<std::string, std::wstring>& replacements, bool registering);

// UTF-8 and wide text conversions for the script texts.
std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);

} // namespace z7::com
