// The command line of z7vkey, the tool that plugs, pulls and shows virtual keys:
//
//   z7vkey [--dir <folder>] list
//   z7vkey [--dir <folder>] show <slot>
//   z7vkey [--dir <folder>] plug <slot> --serial S --device D [--label L] [--pin P]
//          [--tries N] [--maxtries N] [--mode N] [--language I] [--languages MASK]
//          [--charsets MASK] [--memory1 N] [--memory2 N] [--count N] [--force]
//   z7vkey [--dir <folder>] pull <slot>
//   z7vkey [--dir <folder>] add-cert <slot> <container> <1|2> <cert.der>
//   z7vkey [--dir <folder>] add-pair <slot> <container> <1|2>
//   z7vkey [--dir <folder>] demo <slot> <fixture folder> [--force]
//
// Arguments are UTF-8 text here. The plug options are the key file's fields, checked by
// the key file parser, so the tool and the key file agree on every limit.
#pragma once

#include "key_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z7::vkeytool {

enum class Verb { List, Show, Plug, Pull, AddCert, AddPair, Demo };

struct Command {
    Verb verb = Verb::List;
    std::string folder; // --dir; empty: Z7VKEY_DIR, else the stand-ins' default folder
    std::uint32_t slot = 0;
    bool force = false; // plug, demo: replace a key already in the slot
    vkey::VirtualKey key; // plug
    std::string container; // add-cert, add-pair
    std::uint32_t spec = 0; // add-cert, add-pair: 1 exchange, 2 signature
    std::string path; // add-cert: certificate file; demo: fixture folder
};

struct ParsedCommand {
    std::optional<Command> command;
    std::string error; // why the arguments were refused
};

// Parses the arguments after the program name.
ParsedCommand parseCommand(const std::vector<std::string>& arguments);

std::string_view usageText();

// Slot numbers a key file name can carry.
inline constexpr std::uint32_t kMaxSlot = 0x0FFFFFFF;

} // namespace z7::vkeytool
