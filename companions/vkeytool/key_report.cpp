/*
 * Builds the text of list and show from a parsed key. listLine gives one tab-separated line per
 * key, and keyReport gives aligned name and value lines followed by each container's two key
 * pairs. Certificates are read only through the describe function passed in, so this code itself
 * makes no CryptoAPI call. The PIN field prints a fixed placeholder in place of the PIN.
 */
#include "key_report.h"

#include <cstdio>

namespace z7::vkeytool {
namespace {

std::string hex16(std::uint32_t value)
{
    // "%04X" pads to at least four hex digits, so 0x300 prints as "0x0300". Wider values grow, and
    // the widest, 0xFFFFFFFF, still fits the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

void field(std::string& out, const char* name, const std::string& value)
{
    char padded[16];
    // Pads the name to 10 columns so the values line up, for example "tries" followed by five
    // spaces. The longest names passed here, "languages" and "container", are nine characters.
    std::snprintf(padded, sizeof padded, "%-10s", name);
    out.append(padded).append(value).append("\n");
}

void describePair(std::string& out, const char* name, const vkey::KeyPair& pair,
    const DescribeCertificate& describe)
{
    out.append("  ").append(name).append(": ");
    if (!pair.exists()) {
        out.append("no key pair\n");
        return;
    }
    out.append("public key ").append(std::to_string(pair.publicKey.size())).append(" bytes, ");
    // A pair with a public key but no certificate is what add-pair creates.
    if (pair.certificate.empty()) {
        out.append("no certificate\n");
        return;
    }
    out.append("certificate ").append(std::to_string(pair.certificate.size())).append(" bytes\n");
    // Certificate bytes that cannot be read still have their size shown above, then a note instead
    // of the subject.
    if (const auto summary = describe(pair.certificate)) {
        out.append("    subject ").append(summary->subject).append("\n");
        out.append("    valid   ")
            .append(summary->notBefore)
            .append(" to ")
            .append(summary->notAfter)
            .append(" UTC\n");
    } else {
        out.append("    (not a readable certificate)\n");
    }
}

} // namespace

std::string listLine(std::uint32_t slot, const vkey::VirtualKey& key)
{
    return std::to_string(slot) + "\t" + key.serial + "\t" + key.device + "\t" + key.label + "\t"
        + std::to_string(key.tries) + "/" + std::to_string(key.maxTries) + "\t"
        + std::to_string(key.containers.size()) + "\n";
}

std::string keyReport(
    std::uint32_t slot, const vkey::VirtualKey& key, const DescribeCertificate& describe)
{
    std::string out;
    field(out, "slot", std::to_string(slot));
    field(out, "serial", key.serial);
    field(out, "device", key.device);
    field(out, "label", key.label);
    field(out, "memory1", std::to_string(key.memory1));
    field(out, "memory2", std::to_string(key.memory2));
    field(out, "count", std::to_string(key.count));
    field(out, "language", std::to_string(key.languageIndex));
    field(out, "languages", hex16(key.languageMask));
    field(out, "charsets", hex16(key.charsetMask));
    field(out, "pin", "(not shown)");
    // Zero tries left is marked as locked, for example "0/10 (locked)".
    field(out, "tries",
        std::to_string(key.tries) + "/" + std::to_string(key.maxTries)
            + (key.tries ? "" : " (locked)"));
    // Mode 0 is labelled HID and any other value BOT.
    field(out, "mode", std::to_string(key.mode) + (key.mode ? " (BOT)" : " (HID)"));
    for (const vkey::Container& container : key.containers) {
        field(out, "container", container.name);
        describePair(out, "exchange (1)", container.exchange, describe);
        describePair(out, "signature (2)", container.signature, describe);
    }
    return out;
}

} // namespace z7::vkeytool
