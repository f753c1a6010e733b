// Where the virtual U-shield keeps its state: a folder (the environment variable
// Z7VKEY_DIR, else "vkeys" beside the module) holding
//   slot<N>.key   one file per plugged key, N the slot identifier (see key_file.h)
//   faults.txt    "<function> <result>" lines: that export fails with that result
//   answers.txt   present: scripted mode; each line one queued user answer
//   shown.log     what the scripted dialogs showed, one line each
//   calls.log     the token and provider calls made, one line each (never a PIN)
//
// Several processes share these files (the suite, the stand-ins, z7vkey, tests). Every
// read and write of them below runs under the folder's lock, and a replace or an open
// that meets another process's open file is tried again for a while.
#pragma once

#include "key_file.h"
#include "win_handles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace z7::vkey {

// The folder of the module (program or library) this code is linked into.
std::wstring moduleFolder();
// The key folder: Z7VKEY_DIR when set, else the folder an installation recorded under
// kInstalledKeyDirectoryKey (64-bit view), else "vkeys" beside the module.
std::wstring keyDirectory();
inline constexpr const wchar_t* kInstalledKeyDirectoryKey
    = L"Software\\Korvanet\\193Z7_PLW\\VirtualKey";
inline constexpr const wchar_t* kInstalledKeyDirectoryValue = L"Folder";
std::wstring keyFilePath(std::uint32_t slot);

// The lock of the key folder: one named mutex per folder for every process of the
// session. Take it around a read, change and write of a key so that no other process
// writes in between; the functions below take it themselves for one step. A thread may
// take it again while it holds it. Never hold it while a dialog waits for the user.
class FolderLock {
public:
    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // False when the lock could not be had in time: then leave the files alone.
    bool held() const { return held_; }

private:
    unique_handle mutex_;
    bool held_ = false;
};

// The keys whose files are valid, by ascending slot, with their insertion numbers.
struct PresentKey {
    std::uint32_t slot = 0;
    std::uint32_t insertion = 0;
};
std::vector<PresentKey> presentKeys();
// Slots of the keys whose files are valid, ascending.
std::vector<std::uint32_t> presentSlots();

std::optional<VirtualKey> loadKey(std::uint32_t slot);
bool saveKey(std::uint32_t slot, const VirtualKey& key);
bool removeKey(std::uint32_t slot);

void logCall(const std::string& line);
void logShown(const std::string& line);

// Any other state file of the folder by its name ("answers.txt", "shown.log", ...).
std::optional<std::string> readStateFile(const wchar_t* name);
bool writeStateFile(const wchar_t* name, const std::string& bytes);
bool removeStateFile(const wchar_t* name);

// The result injected for `function` through faults.txt, if any.
std::optional<std::uint32_t> injectedFault(const char* function);

// Scripted mode is on while answers.txt exists.
bool scriptedMode();
// Takes the first queued answer (the line without its end); nullopt when none is left.
std::optional<std::string> popAnswer();

// Whole-file helpers (UTF-16 paths, byte contents), without the folder's lock. The
// write goes to a temporary file beside the target and is renamed over it.
std::optional<std::string> readFileBytes(const std::wstring& path);
bool writeFileAtomically(const std::wstring& path, const std::string& bytes);

std::string narrow(const std::wstring& text); // to UTF-8
std::wstring widen(const std::string& text); // from UTF-8

} // namespace z7::vkey
