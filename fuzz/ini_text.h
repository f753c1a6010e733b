// The fuzz targets' reading of a language file: what the system's INI reader hands the
// suite's code, close enough to drive it with every kind of value. The bytes are decoded
// by their byte-order mark (UTF-16LE as shipped, UTF-16BE, UTF-8) or taken one byte a
// character; "[section]" and "key=value" lines, blanks around names and values dropped,
// one pair of enclosing quotes dropped, ';' starting a comment line. Names compare
// without regard to ASCII case; the first key of a name counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z7::fuzz {

class IniText {
public:
    IniText(const std::uint8_t* data, std::size_t size)
    {
        std::wstring text = decode(data, size);
        std::wstring section;
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t eol = text.find(L'\n', at);
            if (eol == std::wstring::npos)
                eol = text.size();
            std::wstring line = trim(text.substr(at, eol - at));
            at = eol + 1;
            if (line.empty() || line[0] == L';')
                continue;
            if (line[0] == L'[') {
                const auto close = line.find(L']');
                section = trim(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
                continue;
            }
            const auto eq = line.find(L'=');
            if (eq == std::wstring::npos)
                continue;
            std::wstring value = trim(line.substr(eq + 1));
            if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'')
                && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            std::wstring key = trim(line.substr(0, eq));
            index_.emplace(lower(section) + L'\0' + lower(key), entries_.size());
            entries_.push_back({ section, std::move(key), std::move(value) });
        }
    }

    std::optional<std::wstring> value(std::wstring_view section, std::wstring_view key) const
    {
        const auto it = index_.find(lower(section) + L'\0' + lower(key));
        if (it == index_.end())
            return std::nullopt;
        return entries_[it->second].value;
    }

    // GetPrivateProfileString into `capacity` characters (with the NUL).
    std::wstring string(std::wstring_view section, std::wstring_view key, std::size_t capacity) const
    {
        std::wstring text = value(section, key).value_or(std::wstring());
        if (capacity == 0)
            return {};
        if (text.size() > capacity - 1)
            text.resize(capacity - 1);
        return text.substr(0, text.find(L'\0'));
    }

    // GetPrivateProfileInt: optional blanks and sign, "0x", "0o" or "0b" for the base,
    // digits up to the first other character, modulo 2^32.
    std::uint32_t integer(std::wstring_view section, std::wstring_view key, std::uint32_t fallback) const
    {
        const std::wstring text = string(section, key, 30);
        if (text.empty())
            return fallback;
        std::size_t i = 0;
        while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
            negative = text[i++] == L'-';
        unsigned base = 10;
        if (i + 1 < text.size() && text[i] == L'0') {
            const wchar_t b = text[i + 1];
            base = b == L'x' ? 16 : b == L'o' ? 8 : b == L'b' ? 2 : 10;
            if (base != 10)
                i += 2;
        }
        std::uint32_t value = 0;
        for (; i < text.size(); ++i) {
            const wchar_t c = text[i];
            unsigned digit = c >= L'0' && c <= L'9' ? c - L'0'
                : c >= L'a' && c <= L'f'             ? c - L'a' + 10
                : c >= L'A' && c <= L'F'             ? c - L'A' + 10
                                                     : 99;
            if (digit >= base)
                break;
            value = value * base + digit;
        }
        return negative ? 0u - value : value;
    }

    struct Entry {
        std::wstring section, key, value;
    };
    const std::vector<Entry>& entries() const { return entries_; }

private:
    static std::wstring decode(const std::uint8_t* data, std::size_t size)
    {
        if (size >= 2 && (data[0] == 0xFF || data[0] == 0xFE) && data[1] == (data[0] ^ 1)) {
            const bool little = data[0] == 0xFF;
            std::wstring text((size - 2) / 2, L'\0');
            for (std::size_t i = 0; i < text.size(); ++i) {
                const std::uint8_t* c = data + 2 + 2 * i;
                text[i] = static_cast<wchar_t>(little ? c[0] | c[1] << 8 : c[0] << 8 | c[1]);
            }
            return text;
        }
        const std::size_t bom = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
        return std::wstring(data + bom, data + size);
    }

    static std::wstring trim(std::wstring_view text)
    {
        const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; };
        while (!text.empty() && blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        return std::wstring(text);
    }

    static std::wstring lower(std::wstring_view text)
    {
        std::wstring out(text);
        for (wchar_t& c : out)
            if (c >= L'A' && c <= L'Z')
                c += 32;
        return out;
    }

    std::vector<Entry> entries_;
    std::map<std::wstring, std::size_t> index_; // the first entry of each name
};

// UTF-16 (as the INI reader hands it) to UTF-8, unpaired surrogates as U+FFFD.
inline std::string toUtf8(std::wstring_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = static_cast<std::uint16_t>(text[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && (text[i + 1] & 0xFC00) == 0xDC00)
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(text[++i]) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace z7::fuzz
