// Action lines of the scripted answer queue (answers.txt): what the user does with the
// keys while a prompt stands, taken before the prompt's own answer.
//
//   pull key <N>           takes the key out of slot N and keeps it as pulled<N>.key in
//                          the key folder
//   plug key <N>           puts the key last pulled from slot N back into slot N
//   plug key <N> <file>    puts the key of <file> (a key file in the key folder, a plain
//                          file name) into slot N
//
// N is a decimal slot identifier. Blanks are single; anything else is no action line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z7::vkey {

struct KeyAction {
    enum class Kind { Pull, Plug };
    Kind kind = Kind::Pull;
    std::uint32_t slot = 0;
    std::string file; // plug: the key file in the key folder that goes into the slot
};

std::optional<KeyAction> keyActionOfLine(std::string_view line);

// The file in which a pull keeps the key of `slot`: "pulled<N>.key".
std::string pulledKeyFile(std::uint32_t slot);

} // namespace z7::vkey
