// The installer's plug-in interface as the installer publishes it: its string stack and
// its variable block, written here for this plug-in.
#pragma once

namespace plw::nsis {

// One entry of the installer's string stack. The installer allocates it with the global
// heap, with room for string-size UTF-16 characters (terminator included) after the link;
// whoever pops it frees it with GlobalFree.
struct StackEntry {
    StackEntry* next;
    wchar_t text[1];
};

// The variable block holds consecutive buffers of string-size characters: $0..$9 at
// indexes 0..9, $R0..$R9 at 10..19, then the installer's own variables.
inline constexpr int kVariable9 = 9;
inline constexpr int kVariableR0 = 10;

} // namespace plw::nsis
