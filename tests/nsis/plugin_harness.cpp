/*
 * Drives the plug-in's exports in-process, as the installer does. A block of one guard slot, 33
 * variable slots and another guard slot is filled with a pattern, and expected_ mirrors it. The
 * export gets that block and a linked stack of GlobalAlloc entries. A test pushes parameters,
 * calls an export by name, then reads variables and checks with untouchedExcept that no character
 * changed outside the slots it allows. Debugger output is caught by a vectored exception handler
 * that appends to one process-wide list.
 */
#include "plugin_harness.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace plw::test {
namespace {

// The installer's variables $0..$R9 and its five own ones, then some of a script's.
constexpr int kVariables = 33;
// Every slot and both guards start with this character, so any write the plug-in makes shows up as
// a difference from expected_.
constexpr wchar_t kFill = 0xA55A;
// What OutputDebugString raises to pass its text on.
constexpr DWORD kDebugPrint = 0x40010006;

using ExportFn = void(__cdecl*)(HWND, int, wchar_t*, nsis::StackEntry**, void*);

// If GetModuleFileNameW fails (returns 0) or fills the whole buffer (returns MAX_PATH), the name
// is taken as empty, so substr(0, npos) yields an empty folder.
std::wstring moduleFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring file(path, n < MAX_PATH ? n : 0);
    return file.substr(0, file.find_last_of(L"\\/"));
}

// A function-local static shared by the handler and every recorder; each recorder's constructor
// empties it.
std::vector<std::string>& recorded()
{
    static std::vector<std::string> lines;
    return lines;
}

// Only debug-print exceptions with at least two parameters are recorded: parameter 0 is a length
// and parameter 1 points to the ANSI text.
LONG CALLBACK recordDebugOutput(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode == kDebugPrint && record.NumberParameters >= 2) {
        const auto length = static_cast<std::size_t>(record.ExceptionInformation[0]);
        const auto* text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        // strnlen stops at the first zero within `length`, so the terminator is not stored: for
        // "hello" with a length of 6 the line holds 5 characters.
        recorded().emplace_back(text, length > 0 ? strnlen(text, length) : 0);
    }
    // Continuing the search leaves the exception to any other handlers, so OutputDebugString
    // behaves as it would without the recorder.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

// With the default string size of 1024 the block holds 35 × 1024 = 35840 characters. module_ is
// null when the library cannot be loaded, which loaded() reports.
PluginHarness::PluginHarness(int stringSize)
    : module_(LoadLibraryW((moduleFolder() + L"\\Plugin_PLW.dll").c_str()))
    , stringSize_(stringSize)
    , block_(static_cast<std::size_t>(stringSize) * (kVariables + 2), kFill)
{
    // Starts as an exact copy, so untouchedExcept can compare the two character by character.
    expected_ = block_;
}

// Frees, with GlobalFree, every entry still linked from top_, including any the export left there.
PluginHarness::~PluginHarness()
{
    while (top_) {
        nsis::StackEntry* next = top_->next;
        GlobalFree(top_);
        top_ = next;
    }
}

// GPTR zero-fills the allocation, so the character after the copied text already ends the string.
// At most room - 1 characters are copied: with room 1024, a 2000-character text keeps 1023. If the
// allocation fails, nothing is pushed.
void PluginHarness::push(const std::wstring& text, std::size_t room)
{
    auto* entry = static_cast<nsis::StackEntry*>(
        GlobalAlloc(GPTR, sizeof(nsis::StackEntry) + room * sizeof(wchar_t)));
    if (!entry)
        return;
    const std::size_t count = room > 0 ? std::min(text.size(), room - 1) : 0;
    wchar_t* destination = entry->text;
    std::copy_n(text.data(), count, destination);
    entry->next = top_;
    top_ = entry;
}

// Pushing from the last parameter to the first leaves the first one on top.
void PluginHarness::pushParameters(const std::vector<std::wstring>& parameters)
{
    for (auto it = parameters.rbegin(); it != parameters.rend(); ++it)
        push(*it, static_cast<std::size_t>(stringSize_));
}

void PluginHarness::pushOversized(const std::wstring& text)
{
    // One extra character of room for the terminator, so nothing is cut.
    push(text, text.size() + 1);
}

std::vector<std::wstring> PluginHarness::stack() const
{
    std::vector<std::wstring> entries;
    for (const nsis::StackEntry* entry = top_; entry; entry = entry->next)
        entries.emplace_back(static_cast<const wchar_t*>(entry->text));
    return entries;
}

// The export gets a null window and a null last argument. It receives slot(0) as the start of the
// variables and &top_, so it can pop and push entries.
bool PluginHarness::call(const char* name)
{
    const auto function = procAddress<ExportFn>(module_.get(), name);
    if (!function)
        return false;
    function(nullptr, stringSize_, slot(0), &top_, nullptr);
    return true;
}

wchar_t* PluginHarness::slot(int index)
{
    // index + 1 skips the leading guard: index 0 starts at offset stringSize, and index 32 is the
    // last slot before the trailing guard.
    return block_.data() + static_cast<std::size_t>(stringSize_) * static_cast<std::size_t>(index + 1);
}

const wchar_t* PluginHarness::slot(int index) const
{
    return block_.data() + static_cast<std::size_t>(stringSize_) * static_cast<std::size_t>(index + 1);
}

std::wstring PluginHarness::variable(int index) const
{
    const wchar_t* text = slot(index);
    // wcsnlen caps the length at the string size, so a slot with no terminator (still full of fill
    // characters) yields stringSize characters.
    return std::wstring(text, wcsnlen(text, static_cast<std::size_t>(stringSize_)));
}

void PluginHarness::setVariable(int index, const std::wstring& text)
{
    wchar_t* destination = slot(index);
    // Cut to leave room for the terminator: with a string size of 4, "hello" is stored as "hel".
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(stringSize_) - 1);
    std::copy_n(text.data(), count, destination);
    destination[count] = L'\0';
    const std::size_t offset = static_cast<std::size_t>(destination - block_.data());
    // The whole slot, including the fill characters after the terminator, becomes the expected
    // content, so this write never counts as a change.
    std::copy_n(destination, stringSize_, expected_.data() + offset);
}

bool PluginHarness::untouchedExcept(std::initializer_list<int> changeable) const
{
    for (std::size_t i = 0; i < block_.size(); ++i) {
        // Maps a character to its variable: with a string size of 1024, i = 1500 gives 1 - 1 = 0.
        // Characters of the leading guard map to -1 and those of the trailing guard to 33.
        const auto index = static_cast<int>(i / static_cast<std::size_t>(stringSize_)) - 1;
        if (std::find(changeable.begin(), changeable.end(), index) != changeable.end())
            continue;
        if (block_[i] != expected_[i])
            return false;
    }
    return true;
}

DebugOutputRecorder::DebugOutputRecorder()
    : handler_(AddVectoredExceptionHandler(1, recordDebugOutput))
{
    // Clearing here means lines() holds only what was written while this recorder lives.
    recorded().clear();
}

DebugOutputRecorder::~DebugOutputRecorder()
{
    RemoveVectoredExceptionHandler(handler_);
}

const std::vector<std::string>& DebugOutputRecorder::lines() const
{
    return recorded();
}

} // namespace plw::test
