#include "key_file.h"

#include "device_record.h"
#include "token_abi.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace z7::vkey {
namespace {

bool parseNumber(std::string_view text, std::uint64_t max, std::uint64_t& out)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty())
        return false;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value > max)
        return false;
    out = value;
    return true;
}

bool hasControlBytes(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

struct Parser {
    VirtualKey key;
    bool triesGiven = false;
    std::string error;

    bool fail(std::string why)
    {
        error = std::move(why);
        return false;
    }

    template <typename T>
    bool number(std::string_view name, std::string_view value, std::uint64_t max, T& out)
    {
        std::uint64_t v;
        if (!parseNumber(value, max, v))
            return fail("bad number for " + std::string(name));
        out = static_cast<T>(v);
        return true;
    }

    bool text(std::string_view name, std::string_view value, std::size_t max, std::string& out)
    {
        if (value.size() > max || hasControlBytes(value))
            return fail("bad text for " + std::string(name));
        out.assign(value);
        return true;
    }

    bool bytes(std::string_view name, std::string_view value, std::size_t max,
        std::vector<std::uint8_t>& out)
    {
        auto decoded = fromHex(value);
        if (!decoded || decoded->size() > max)
            return fail("bad hex for " + std::string(name));
        out = std::move(*decoded);
        return true;
    }

    bool line(std::string_view name, std::string_view value)
    {
        if (name == "serial")
            return text(name, value, kMaxSerial, key.serial);
        if (name == "device")
            return text(name, value, kMaxDevice, key.device);
        if (name == "label")
            return text(name, value, kMaxLabel, key.label);
        if (name == "pin")
            return text(name, value, kMaxPin, key.pin);
        if (name == "memory1")
            return number(name, value, UINT32_MAX, key.memory1);
        if (name == "memory2")
            return number(name, value, UINT32_MAX, key.memory2);
        if (name == "count")
            return number(name, value, UINT8_MAX, key.count);
        if (name == "language")
            return number(name, value, UINT16_MAX, key.languageIndex);
        if (name == "languages")
            return number(name, value, UINT16_MAX, key.languageMask);
        if (name == "charsets")
            return number(name, value, UINT16_MAX, key.charsetMask);
        if (name == "tries") {
            triesGiven = true;
            return number(name, value, token::kMaxTries, key.tries);
        }
        if (name == "maxtries")
            return number(name, value, token::kMaxTries, key.maxTries);
        if (name == "mode")
            return number(name, value, UINT32_MAX, key.mode);
        if (name == "insertion")
            return number(name, value, UINT32_MAX, key.insertion);
        if (name == "container") {
            if (value.empty() || key.containers.size() >= kMaxContainers)
                return fail("bad container");
            Container c;
            if (!text(name, value, kMaxContainerName, c.name))
                return false;
            if (key.findContainer(c.name))
                return fail("duplicate container " + c.name);
            key.containers.push_back(std::move(c));
            return true;
        }
        const auto dot = name.find('.');
        if (dot != std::string_view::npos) {
            const auto which = name.substr(0, dot);
            const auto field = name.substr(dot + 1);
            if ((which == "exchange" || which == "signature")
                && (field == "public" || field == "cert")) {
                if (key.containers.empty())
                    return fail(std::string(name) + " outside a container");
                KeyPair& pair = key.containers.back().pair(which == "exchange" ? 1 : 2);
                return field == "public" ? bytes(name, value, kMaxPublicKey, pair.publicKey)
                                         : bytes(name, value, kMaxCertificate, pair.certificate);
            }
        }
        return fail("unknown name " + std::string(name));
    }
};

void putText(std::uint8_t* at, std::size_t width, const std::string& text, char pad)
{
    std::memset(at, pad, width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}

void put32(std::uint8_t* record, std::size_t at, std::uint32_t value)
{
    std::memcpy(record + at, &value, 4);
}

} // namespace

const Container* VirtualKey::findContainer(std::string_view name) const
{
    for (const auto& c : containers)
        if (c.name == name)
            return &c;
    return nullptr;
}

Container* VirtualKey::findContainer(std::string_view name)
{
    return const_cast<Container*>(static_cast<const VirtualKey*>(this)->findContainer(name));
}

std::optional<VirtualKey> parseKeyFile(std::string_view text, std::string* error)
{
    Parser p;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !p.line(line.substr(0, eq), line.substr(eq + 1))) {
            if (error)
                *error = "line " + std::to_string(lineNo) + ": "
                    + (p.error.empty() ? "no '='" : p.error);
            return std::nullopt;
        }
    }
    if (p.key.serial.empty() || p.key.device.empty()) {
        if (error)
            *error = "serial and device are required";
        return std::nullopt;
    }
    if (p.key.maxTries == 0 || p.key.tries > p.key.maxTries || p.key.pin.empty()) {
        if (error)
            *error = "inconsistent PIN state";
        return std::nullopt;
    }
    if (!p.triesGiven)
        p.key.tries = p.key.maxTries;
    return std::move(p.key);
}

std::string formatKeyFile(const VirtualKey& key)
{
    std::string out = "# virtual U-shield\n";
    auto add
        = [&](const char* name, const std::string& value) { out += name + ("=" + value) + "\n"; };
    auto hex16 = [](std::uint32_t v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%04X", v);
        return std::string(buf);
    };
    add("serial", key.serial);
    add("device", key.device);
    add("label", key.label);
    add("memory1", std::to_string(key.memory1));
    add("memory2", std::to_string(key.memory2));
    add("count", std::to_string(key.count));
    add("language", std::to_string(key.languageIndex));
    add("languages", hex16(key.languageMask));
    add("charsets", hex16(key.charsetMask));
    add("pin", key.pin);
    add("tries", std::to_string(key.tries));
    add("maxtries", std::to_string(key.maxTries));
    add("mode", std::to_string(key.mode));
    if (key.insertion != 0)
        add("insertion", std::to_string(key.insertion));
    for (const auto& c : key.containers) {
        add("container", c.name);
        for (std::uint32_t spec : { 1u, 2u }) {
            const KeyPair& pair = c.pair(spec);
            const std::string prefix = spec == 1 ? "exchange." : "signature.";
            if (!pair.publicKey.empty())
                add((prefix + "public").c_str(), toHex(pair.publicKey));
            if (!pair.certificate.empty())
                add((prefix + "cert").c_str(), toHex(pair.certificate));
        }
    }
    return out;
}

std::uint32_t recordSizeForMask(std::uint32_t mask)
{
    if (mask == token::kMaskFull)
        return token::kFullRecordSize;
    if (mask == token::kMaskTool)
        return token::kToolRecordSize;
    return 0;
}

void fillDeviceRecord(const VirtualKey& key, std::uint32_t mask, std::uint8_t* record)
{
    namespace dr = device_record;
    const std::uint32_t size = recordSizeForMask(mask);
    std::memset(record, 0, size);
    put32(record, dr::kSize, size);
    const bool full = mask == token::kMaskFull;
    // The full record leaves the serial NUL-padded, the tool's record blank-padded,
    // as the two readers of the key expect.
    putText(record + (full ? dr::full::kDeviceName : dr::tool::kDeviceName), dr::kDeviceNameLength,
        key.device, '\0');
    putText(record + dr::full::kLabel, dr::kLabelLength, key.label, ' ');
    putText(record + dr::full::kSerial, dr::kSerialLength, key.serial, full ? '\0' : ' ');
    put32(record, dr::full::kMemory1, key.memory1);
    put32(record, dr::full::kMemory2, key.memory2);
    std::memcpy(record + dr::full::kLanguageIndex, &key.languageIndex, 2);
    record[dr::full::kCount] = key.count;
}

std::string toHex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

} // namespace z7::vkey
