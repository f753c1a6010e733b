// The token-driven parameters of the registry exports: which tokens are options, which
// name the root, subkey, value and data, and when the operation runs. Also the text forms
// of the values read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plw {

enum class RegOperation {
    ReadDword,
    ReadStr,
    ReadBin,
    WriteDword,
    WriteStr,
    WriteBin,
    DeleteKey,
    DeleteValue,
};

enum class RootKey { None, LocalMachine, CurrentUser, Users, CurrentConfig, ClassesRoot };

// "HKLM", "HKCU", "HKU", "HKCC" or "HKCR", in any case of the letters; None otherwise.
RootKey rootKeyFromName(std::wstring_view name);

struct RegRequest {
    RootKey root = RootKey::None;
    std::wstring subkey;
    std::wstring valueName;
    std::wstring data;
    bool haveSubkey = false;
    bool haveValueName = false;
    bool haveData = false;
    bool view64 = false;
    bool view32 = false;
    bool onlyIfEmpty = false;
};

enum class TokenStep {
    NextToken, // take the next token
    Run,       // the request is complete and the trigger was seen: run it once
    EndWithZero, // $R0 = "0", end
    EndSilently, // end without a result
};

// Feeds the tokens of one call, in the order the installer script lists them. Options
// ("/x64", "/x86", "/ifempty") may come anywhere before the trigger, the token after the
// last field the operation needs.
class RegTokenLoop {
public:
    // `wow64`: the process runs under WOW64 ("/x64" is an option of reads and writes only
    // then; it always is one for the two deletions).
    RegTokenLoop(RegOperation operation, bool wow64);

    // One token. `reseen` says that the stack was empty, so `token` is the previous token
    // seen again; it then serves as trigger once the request is complete. An option seen
    // again can never complete a request, so it ends an incomplete one like a missing
    // parameter ("0") instead of being set over and over.
    TokenStep feed(std::wstring_view token, bool reseen);

    const RegRequest& request() const { return request_; }

private:
    bool needsValueName() const;
    bool needsData() const;
    bool complete() const;

    RegOperation operation_;
    bool wow64_;
    RegRequest request_;
};

bool equalsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b);

// Hexadecimal text to bytes: two digits per byte, high nibble first; an odd last digit
// makes a byte whose low nibble is 0. Any character other than 0-9, A-F, a-f makes the
// whole result empty.
std::vector<std::uint8_t> bytesFromHex(std::wstring_view text);

// Upper-case hexadecimal, two digits per byte, high nibble first.
std::wstring hexFromBytes(const std::uint8_t* bytes, std::size_t count);

// An optional leading "-", then decimal digits up to the first non-digit (none gives 0),
// modulo 2^32.
std::uint32_t dwordFromDecimal(std::wstring_view text);

// The number as a signed 32-bit decimal ("-1" for 0xFFFFFFFF).
std::wstring signedDecimal(std::uint32_t value);

} // namespace plw
