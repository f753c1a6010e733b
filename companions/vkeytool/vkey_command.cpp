/*
 * Parses the z7vkey argument list into a Command, or into the reason it is refused. Leading --dir
 * options come first. The verb is then looked up in kVerbs, whose positional count says how many
 * following arguments are the slot, container, key pair and path, and everything after them is an
 * option. Plug options become key file text checked by the key file parser; other verbs accept
 * only --force, and only for demo. Every refusal returns no command and a text.
 */
#include "vkey_command.h"

#include "secure_buffer.h"

#include <algorithm>
#include <array>
#include <set>

namespace z7::vkeytool {
namespace {

struct VerbName {
    std::string_view name;
    Verb verb;
    // parseCommand refuses fewer arguments than this. When the count is above zero, the first
    // positional is always the slot, and arguments beyond the count are treated as options.
    std::size_t positionals; // arguments that follow the verb before any option
};

// parseCommand reads positional[1] to positional[3] by index, which relies on these counts:
// add-cert has slot, container, pair and file, and demo has slot and folder.
constexpr std::array<VerbName, 7> kVerbs { {
    { "list", Verb::List, 0 },
    { "show", Verb::Show, 1 },
    { "plug", Verb::Plug, 1 },
    { "pull", Verb::Pull, 1 },
    { "add-cert", Verb::AddCert, 4 },
    { "add-pair", Verb::AddPair, 3 },
    { "demo", Verb::Demo, 2 },
} };

// Plug options, each named as the key file field it sets.
constexpr std::array<std::string_view, 13> kKeyFields { "serial", "device", "label", "pin", "tries",
    "maxtries", "mode", "language", "languages", "charsets", "memory1", "memory2", "count" };

ParsedCommand refuse(std::string why) { return { std::nullopt, std::move(why) }; }

std::optional<std::uint32_t> parseSlot(std::string_view text)
{
    // At most nine digits keeps slot * 10 within 32 bits, since 999999999 is below 4294967295.
    // Leading zeros are accepted, so "007" is slot 7, while "268435456" is over kMaxSlot and
    // refused.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::uint32_t slot = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        slot = slot * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (slot > kMaxSlot)
        return std::nullopt;
    return slot;
}

bool validContainerName(std::string_view name)
{
    // The limit counts UTF-8 bytes. Control characters and DEL are refused, and every other byte,
    // non-ASCII included, passes.
    if (name.empty() || name.size() > vkey::kMaxContainerName)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The key file parser's reason without its line number: the lines are ours, not the user's.
std::string withoutLineNumber(std::string why)
{
    if (why.compare(0, 5, "line ") == 0) {
        const auto colon = why.find(": ");
        if (colon != std::string::npos)
            why.erase(0, colon + 2);
    }
    return why;
}

// Turns the plug options into key file lines; the reason when they are refused.
std::string collectKeyLines(
    const std::vector<std::string>& options, bool& force, std::string& keyText)
{
    // Records each field already given, so that a second occurrence is refused.
    std::set<std::string_view> given;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& option = options[i];
        // --force may stand anywhere among the options and takes no value.
        if (option == "--force") {
            force = true;
            continue;
        }
        // An argument without a leading "--" gets an empty name, which matches no field and is
        // refused as unexpected.
        const std::string_view name
            = option.compare(0, 2, "--") == 0 ? std::string_view(option).substr(2) : "";
        const auto field = std::find(kKeyFields.begin(), kKeyFields.end(), name);
        if (field == kKeyFields.end())
            return "unexpected argument " + option;
        // The value is simply the next argument, even if it starts with "--": "--label --pin" sets
        // the label to "--pin".
        if (i + 1 >= options.size())
            return option + " needs a value";
        if (!given.insert(*field).second)
            return option + " given twice";
        // A CR or LF would start another key file line and so set a second field, which is why it
        // is refused.
        if (options[i + 1].find_first_of("\r\n") != std::string::npos)
            return "bad value for " + option;
        // For example, "--tries 5" appends "tries=5\n", and ++i skips past the value.
        keyText.append(*field).append("=").append(options[++i]).append("\n");
    }
    return {};
}

// Builds the key of "plug" from its options through the key file parser.
ParsedCommand parsePlugOptions(Command command, const std::vector<std::string>& options)
{
    std::string keyText;
    const std::string refused = collectKeyLines(options, command.force, keyText);
    std::string why;
    // The parser runs only when every option was accepted.
    auto key = refused.empty() ? vkey::parseKeyFile(keyText, &why) : std::nullopt;
    // The wipe happens before either return, so the PIN text is cleared on success and refusal
    // alike.
    secureWipe(keyText.data(), keyText.size()); // it held the PIN
    if (!refused.empty())
        return refuse(refused);
    if (!key)
        return refuse("bad key: " + withoutLineNumber(why));
    command.key = std::move(*key);
    return { std::move(command), {} };
}

} // namespace

ParsedCommand parseCommand(const std::vector<std::string>& arguments)
{
    Command command;
    std::size_t at = 0;
    // Only --dir may come before the verb. It may repeat, and the last one wins.
    while (at < arguments.size() && arguments[at].compare(0, 2, "--") == 0) {
        if (arguments[at] != "--dir")
            return refuse("unknown option " + arguments[at]);
        // An empty value is refused, because an empty folder in Command stands for the default
        // folder.
        if (at + 1 >= arguments.size() || arguments[at + 1].empty())
            return refuse("--dir needs a folder");
        command.folder = arguments[at + 1];
        at += 2;
    }
    if (at >= arguments.size())
        return refuse("no command given");

    const std::string& verbText = arguments[at++];
    const auto verb = std::find_if(
        kVerbs.begin(), kVerbs.end(), [&](const VerbName& v) { return v.name == verbText; });
    if (verb == kVerbs.end())
        return refuse("unknown command " + verbText);
    command.verb = verb->verb;
    // The subtraction cannot wrap, since at is at most the argument count here.
    if (arguments.size() - at < verb->positionals)
        return refuse(verbText + " needs more arguments");
    const std::vector<std::string> positional(
        arguments.begin() + at, arguments.begin() + at + verb->positionals);
    const std::vector<std::string> options(
        arguments.begin() + at + verb->positionals, arguments.end());

    // list has no positionals, so its slot stays 0.
    if (!positional.empty()) {
        const auto slot = parseSlot(positional[0]);
        if (!slot)
            return refuse("bad slot " + positional[0]);
        command.slot = *slot;
    }
    // positional[1] and positional[2] exist here because both verbs take at least three
    // positionals.
    if (command.verb == Verb::AddCert || command.verb == Verb::AddPair) {
        if (!validContainerName(positional[1]))
            return refuse("bad container name");
        command.container = positional[1];
        if (positional[2] != "1" && positional[2] != "2")
            return refuse("the key pair is 1 (exchange) or 2 (signature)");
        command.spec = positional[2] == "1" ? 1 : 2;
    }
    if (command.verb == Verb::AddCert)
        command.path = positional[3];
    // demo's second positional is the fixture folder, which is stored in the same path field as
    // add-cert's certificate file.
    if (command.verb == Verb::Demo)
        command.path = positional[1];

    // plug hands all of its options to parsePlugOptions, including --force.
    if (command.verb == Verb::Plug)
        return parsePlugOptions(std::move(command), options);
    for (const std::string& option : options) {
        // A repeated --force is accepted for demo, and every other option of every other verb is
        // refused.
        if (option == "--force" && command.verb == Verb::Demo)
            command.force = true;
        else
            return refuse("unexpected argument " + option);
    }
    return { std::move(command), {} };
}

std::string_view usageText()
{
    // The text lists the same verbs as kVerbs, but nothing ties the two together.
    return "usage: z7vkey [--dir <folder>] <command>\n"
           "  list                                  the keys plugged in\n"
           "  show <slot>                           one key, its containers and certificates\n"
           "  plug <slot> --serial S --device D [--label L] [--pin P] [--tries N]\n"
           "       [--maxtries N] [--mode N] [--language I] [--languages MASK]\n"
           "       [--charsets MASK] [--memory1 N] [--memory2 N] [--count N] [--force]\n"
           "  pull <slot>                           unplug a key (its file is removed)\n"
           "  add-cert <slot> <container> <1|2> <cert.der>\n"
           "                                        key pair 1 (exchange) or 2 (signature)\n"
           "                                        holding that certificate\n"
           "  add-pair <slot> <container> <1|2>     a key pair without certificate\n"
           "  demo <slot> <fixture folder> [--force]\n"
           "                                        the demo key with the fixture certificates\n"
           "The key folder is --dir, else Z7VKEY_DIR, else \"vkeys\" beside the program.\n";
}

} // namespace z7::vkeytool
