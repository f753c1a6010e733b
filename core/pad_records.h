// Records shared with every PIN pad: the parameter block of one PIN entry (PadParam)
// and one key of a keyboard layout (PadKey). Their byte layout crosses module
// boundaries and is fixed; the static_asserts below pin every offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace z7 {

enum PadUseType : std::uint32_t {
    PadUseNone = 0,
    PadUseCheckPin = 0x100001,
    PadUseChangePin = 0x100002,
    PadUseInitDevice = 0x100004,
};

inline constexpr std::size_t kPadPinCapacity = 64;
inline constexpr std::uint32_t kPadFlagCloseKeys = 0x2;
inline constexpr std::uint8_t kPadMinPin = 6;
inline constexpr std::uint8_t kPadMaxPin = 30;

#pragma pack(push, 1)
// One PIN entry. `Tail` reserved bytes end the block: 12 in the 64-bit deliverables
// (181 bytes in all), 8 in the 32-bit tool (177 bytes).
template <std::size_t Tail> struct PadParamBlock {
    std::uint32_t size;
    std::int32_t windowX;
    std::int32_t windowY;
    std::uint8_t keyWidth;
    std::uint8_t keyHeight;
    std::uint8_t librarySetting14;
    std::uint8_t librarySetting15;
    std::uint32_t flags;
    std::uint32_t librarySetting20;
    std::uint32_t useType;
    std::uint32_t verifyArg2; // the PIN's user kind
    std::uint32_t verifyArg1; // the key's slot
    std::uint8_t minPinLength;
    std::uint8_t maxPinLength;
    std::uint8_t pinLength;
    std::uint8_t reserved39;
    std::uint8_t pin[kPadPinCapacity];
    std::uint8_t secondPin[kPadPinCapacity];
    std::uint8_t defaultPinEntered;
    std::uint8_t reserved[Tail];
};

// One key of a layout table; a table ends with a record whose column and row are 0xFF.
struct PadKey {
    std::uint8_t column;
    std::uint8_t row;
    std::uint8_t code;
    std::uint8_t span;
    std::uint8_t flags;
    std::uint8_t fontHeight;
    std::uint8_t shuffleClass;
    std::uint8_t text[8]; // flags & 0x80: address of the shifted text; else a label kind
};
#pragma pack(pop)

using PadParam64 = PadParamBlock<12>;
using PadParam32 = PadParamBlock<8>;
// The block of this build: 181 bytes in 64-bit code, 177 in 32-bit code.
using PadParam = PadParamBlock<sizeof(void*) == 8 ? 12 : 8>;

inline constexpr std::uint32_t kPadParamSize64 = 181;
inline constexpr std::uint32_t kPadParamSize32 = 177;

#define Z7_PAD_OFFSET(field, at)                                                                   \
    static_assert(offsetof(PadParam64, field) == (at) && offsetof(PadParam32, field) == (at))
Z7_PAD_OFFSET(size, 0);
Z7_PAD_OFFSET(windowX, 4);
Z7_PAD_OFFSET(windowY, 8);
Z7_PAD_OFFSET(keyWidth, 12);
Z7_PAD_OFFSET(keyHeight, 13);
Z7_PAD_OFFSET(librarySetting14, 14);
Z7_PAD_OFFSET(librarySetting15, 15);
Z7_PAD_OFFSET(flags, 16);
Z7_PAD_OFFSET(librarySetting20, 20);
Z7_PAD_OFFSET(useType, 24);
Z7_PAD_OFFSET(verifyArg2, 28);
Z7_PAD_OFFSET(verifyArg1, 32);
Z7_PAD_OFFSET(minPinLength, 36);
Z7_PAD_OFFSET(maxPinLength, 37);
Z7_PAD_OFFSET(pinLength, 38);
Z7_PAD_OFFSET(reserved39, 39);
Z7_PAD_OFFSET(pin, 40);
Z7_PAD_OFFSET(secondPin, 104);
Z7_PAD_OFFSET(defaultPinEntered, 168);
Z7_PAD_OFFSET(reserved, 169);
#undef Z7_PAD_OFFSET
static_assert(sizeof(PadParam64) == kPadParamSize64);
static_assert(sizeof(PadParam32) == kPadParamSize32);
static_assert(sizeof(PadParam) == (sizeof(void*) == 8 ? kPadParamSize64 : kPadParamSize32));

static_assert(sizeof(PadKey) == 15);
static_assert(offsetof(PadKey, column) == 0 && offsetof(PadKey, row) == 1);
static_assert(offsetof(PadKey, code) == 2 && offsetof(PadKey, span) == 3);
static_assert(offsetof(PadKey, flags) == 4 && offsetof(PadKey, fontHeight) == 5);
static_assert(offsetof(PadKey, shuffleClass) == 6 && offsetof(PadKey, text) == 7);

namespace pad_key {
inline constexpr std::uint8_t kEndMark = 0xFF;
inline constexpr std::uint8_t kFlagShiftedText = 0x80;
inline constexpr std::size_t kMaxKeys = 128;
enum Code : std::uint8_t {
    CapsSwitch = 10,
    Enter = 240,
    Cancel = 241,
    Back = 242,
    Clear = 243,
    Blank = 244
};
enum ShuffleClass : std::uint8_t { Fixed = 0, Digit = 1, Letter = 2 };
enum Layout : std::uint32_t { Numeric = 1, Full = 2, Confirm = 3, Empty = 999 };

constexpr bool isEnd(const PadKey& key) { return key.column == kEndMark && key.row == kEndMark; }

// Number of keys of a table, at most kMaxKeys.
inline std::size_t count(const PadKey* table)
{
    std::size_t n = 0;
    while (table && n < kMaxKeys && !isEnd(table[n]))
        ++n;
    return n;
}
} // namespace pad_key

// The factory PIN of a key, and of every key after direct initialisation.
inline constexpr char kDefaultPin[] = "52525252";
inline constexpr std::size_t kDefaultPinLength = 8;

inline bool isDefaultPin(const std::uint8_t* pin, std::size_t length)
{
    return pin && length == kDefaultPinLength
        && std::memcmp(pin, kDefaultPin, kDefaultPinLength) == 0;
}

// Key sizes a block gets when the caller left them 0: 64 x 64 for the numeric pad, 32 x 28
// otherwise.
template <std::size_t Tail>
void applyDefaultKeySize(PadParamBlock<Tail>& block, std::uint32_t layout)
{
    const bool numeric = layout == pad_key::Numeric;
    if (block.keyWidth == 0)
        block.keyWidth = numeric ? 64 : 32;
    if (block.keyHeight == 0)
        block.keyHeight = numeric ? 64 : 28;
}

} // namespace z7
