// Registry scripts of the COM servers, in the registrar's text form (UTF-8):
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {C8833068-4655-44A2-A617-0D2208880C3C} = s 'QMXUSBKey Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Tokens are separated by white space; a quoted name or text may hold anything, with ''
// for a quote. A key may carry its default value (= s 'text' or = d number) and a block
// of subkeys and named values ("val"). Registering creates every key and value;
// ForceRemove keys are deleted first with their subtree. Unregistering deletes every
// key with its subtree except NoRemove keys, which stay (only their listed values and
// subkeys go). %NAME% in names and texts is replaced after tokenising, so replacement
// texts need no quoting; %% is a percent sign. No platform code: parsing only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z7::com {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

struct ScriptValue {
    std::string name; // empty: the key's default value
    bool isNumber = false;
    std::string text;
    std::uint32_t number = 0;
};

enum class KeyRemoval { Normal, NoRemove, ForceRemove };

struct ScriptKey {
    std::string name;
    KeyRemoval removal = KeyRemoval::Normal;
    std::vector<ScriptValue> values; // the default value, if any, first
    std::vector<ScriptKey> subkeys;
};

struct ScriptRoot {
    RegistryRoot root = RegistryRoot::ClassesRoot;
    std::vector<ScriptKey> keys;
};

struct RegistryScript {
    std::vector<ScriptRoot> roots;
};

// Parses `text` with the replacements; nullopt (with a reason) when it is malformed or
// names an unknown replacement.
std::optional<RegistryScript> parseRegistryScript(std::string_view text,
    const std::map<std::string, std::string>& replacements, std::string* error = nullptr);

} // namespace z7::com
