// Where the virtual U-shield keeps its state: a folder (the environment variable
// Z7VKEY_DIR, else "vkeys" beside the module) holding
//   slot<N>.key   one file per plugged key, N the slot identifier (see key_file.h)
//   faults.txt    "<function> <result>" lines: that export fails with that result
//   answers.txt   present: scripted mode; each line one queued user answer
//   shown.log     what the scripted dialogs showed, one line each
//   calls.log     the token and provider calls made, one line each (never a PIN)
#pragma once

#include "key_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace z7::vkey {

// The folder of the module (program or library) this code is linked into.
std::wstring moduleFolder();
std::wstring keyDirectory();
std::wstring keyFilePath(std::uint32_t slot);

// Slots of the keys whose files are valid, ascending.
std::vector<std::uint32_t> presentSlots();

std::optional<VirtualKey> loadKey(std::uint32_t slot);
bool saveKey(std::uint32_t slot, const VirtualKey& key);
bool removeKey(std::uint32_t slot);

void logCall(const std::string& line);
void logShown(const std::string& line);

// The result injected for `function` through faults.txt, if any.
std::optional<std::uint32_t> injectedFault(const char* function);

// Scripted mode is on while answers.txt exists.
bool scriptedMode();
// Takes the first queued answer (the line without its end); nullopt when none is left.
std::optional<std::string> popAnswer();

// Whole-file helpers (UTF-16 paths, byte contents).
std::optional<std::string> readFileBytes(const std::wstring& path);
bool writeFileAtomically(const std::wstring& path, const std::string& bytes);

std::string narrow(const std::wstring& text); // to UTF-8
std::wstring widen(const std::string& text); // from UTF-8

} // namespace z7::vkey
