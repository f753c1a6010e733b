// Test support for PIN residue: a PIN that the test itself holds only masked, so that no
// copy of the test's own forms the PIN in memory, and a search of this process's memory
// for it as single-byte text and as UTF-16 text (std::wstring and BSTR copies, window and
// edit control texts). A scripted PIN pad library that leaves every PIN it hands over in
// the caller's parameter block tells what a caller does with the block afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace z7::test {

inline constexpr std::uint8_t kPinMask = 0xA5;

// A PIN as the test keeps it: every byte masked. Make one with maskedPin("...") in a
// constant expression. The masked bytes are read as volatile, so that the compiler, which
// knows them, cannot fold the unmasking into a ready-made copy of the PIN in memory.
template <std::size_t N> struct MaskedPin {
    std::array<std::uint8_t, N> bytes {};
    static constexpr std::size_t size() { return N; }
    std::uint8_t masked(std::size_t i) const
    {
        return static_cast<const volatile std::uint8_t*>(bytes.data())[i];
    }
    char at(std::size_t i) const { return static_cast<char>(masked(i) ^ kPinMask); }
    // Whether `length` bytes at `plain` are this PIN.
    bool equals(const std::uint8_t* plain, std::size_t length) const
    {
        if (length != N)
            return false;
        for (std::size_t i = 0; i < N; ++i)
            if ((plain[i] ^ kPinMask) != masked(i))
                return false;
        return true;
    }
};
template <std::size_t N> consteval MaskedPin<N - 1> maskedPin(const char (&text)[N])
{
    MaskedPin<N - 1> pin;
    for (std::size_t i = 0; i + 1 < N; ++i)
        pin.bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ kPinMask);
    return pin;
}

// How many times the masked bytes occur, unmasked, in this process's memory: all
// readable private memory (heaps, stacks) and the writable memory of loaded modules and
// mapped views; as single-byte text and as UTF-16 text together.
std::size_t occurrencesInMemory(const std::uint8_t* masked, std::size_t length);
template <std::size_t N> std::size_t occurrencesInMemory(const MaskedPin<N>& pin)
{
    return occurrencesInMemory(pin.bytes.data(), N);
}

// Copies the bytes at `address` into `into` with plain loads and no call, so that a stack
// frame that has just returned is read as it was left: the bytes stay mapped below the
// caller's frame, and only a call made before reading them would write over them.
template <std::size_t N>
[[gnu::always_inline]] inline void copyLeftBytes(const void* address, std::uint8_t (&into)[N])
{
    const volatile std::uint8_t* from = static_cast<const volatile std::uint8_t*>(address);
    for (std::size_t i = 0; i < N; ++i)
        into[i] = from[i];
}

// Whether any byte of the PIN stands at its own place in `field` (a PIN field of a
// parameter block reads back as zeros once wiped).
template <std::size_t N> bool holdsAnyPinByte(const std::uint8_t* field, const MaskedPin<N>& pin)
{
    for (std::size_t i = 0; i < N; ++i)
        if ((field[i] ^ kPinMask) == pin.masked(i))
            return true;
    return false;
}

// The scripted PIN pad library "Z7Pinpad_PLW.dll" of <bin>\leaving: one queued run per
// Pinpad_Indicator call writes its PINs (unmasked) into the caller's block, leaves them
// there and answers the run's result; it calls no token function. Its texts are their
// keys; its dialogs answer 0 (a confirmation is given) and are counted.
struct LeavingPadRun {
    std::int32_t result = 0;
    std::uint8_t defaultPinEntered = 0;
    std::uint8_t pinLength = 0;
    std::uint8_t secondPinLength = 0;
    std::uint8_t pin[64] = {}; // masked
    std::uint8_t secondPin[64] = {}; // masked
};

template <std::size_t N, std::size_t M = 0>
LeavingPadRun leavingRun(std::int32_t result, const MaskedPin<N>& pin,
    const MaskedPin<M>* second = nullptr, bool defaultPin = false)
{
    LeavingPadRun run;
    run.result = result;
    run.defaultPinEntered = defaultPin ? 1 : 0;
    run.pinLength = static_cast<std::uint8_t>(N);
    for (std::size_t i = 0; i < N; ++i)
        run.pin[i] = pin.masked(i);
    if (second) {
        run.secondPinLength = static_cast<std::uint8_t>(M);
        for (std::size_t i = 0; i < M; ++i)
            run.secondPin[i] = second->masked(i);
    }
    return run;
}

// The leaving pad, loaded from <bin>\leaving for the lifetime of the object.
class LeavingPad {
public:
    LeavingPad();
    ~LeavingPad();
    LeavingPad(const LeavingPad&) = delete;
    LeavingPad& operator=(const LeavingPad&) = delete;

    bool loaded() const { return module_ != nullptr; }
    // The module's full path, for callers that take the PIN pad library by name.
    static std::wstring path();

    // Forgets the blocks and dialogs seen and queues these runs.
    void script(const std::vector<LeavingPadRun>& runs);
    // The blocks the runs wrote into, in call order.
    std::vector<void*> blocks() const;
    // The pad's record of the last block it wrote into: read it right after the call
    // returned, before any other call.
    void* const volatile* lastBlock() const;
    // Pinpad_ShowDialog calls, and the message texts (dialog 8) shown, in order.
    int dialogs() const;
    std::vector<std::wstring> messages() const;

private:
    void* module_ = nullptr;
};

} // namespace z7::test
