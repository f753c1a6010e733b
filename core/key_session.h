// One operation on the single plugged-in key, as the web control and the management
// object run it: bind the token library (and, for the web control, the PIN pad's dialog
// function), find the one key, read its device information record, do the work, map the
// library's result to a result code, release. Nothing survives the session.
#pragma once

#include "device_record.h"
#include "pinpad_library.h"
#include "result_codes.h"
#include "token_library.h"

#include <cstdint>
#include <optional>
#include <string>

namespace z7 {

inline constexpr std::size_t kCallerPinCapacity = 64;

class KeySession {
public:
    struct Modules {
        const wchar_t* token = kTokenModuleName;
        // The web control also binds the PIN pad's dialog function; null: not bound.
        const wchar_t* pinpad = nullptr;
    };

    KeySession()
        : KeySession(Modules {})
    {
    }
    explicit KeySession(const Modules& modules);
    KeySession(const KeySession&) = delete;
    KeySession& operator=(const KeySession&) = delete;

    // Binds, then finds the one plugged-in key and reads its 400-byte record.
    // On failure the outcome is -101, -102, -104 or -302 with its message; a failed
    // bind has already freed whatever it loaded.
    KeyOutcome findSingleKey();

    std::uint32_t slot() const { return slot_; }
    const std::uint8_t* record() const { return record_; }
    // The 16-byte serial number, terminated after 16 bytes or at its first NUL.
    std::string serialNumber() const;
    std::uint16_t languageIndex() const;
    const TokenFunctions& token() const { return token_.functions(); }

    // Tries left before the key locks (parameter 5, byte 2); nullopt when the read fails.
    std::optional<std::uint8_t> triesLeft() const;

    // Operations on the found key.
    KeyOutcome changePinOnPad(PadIndicatorBinding& pad);
    KeyOutcome initialiseOnPad(PadIndicatorBinding& pad);
    KeyOutcome initialiseWithPin(const std::uint8_t* pin, std::size_t length);
    KeyOutcome login(const std::uint8_t* pin, std::size_t length);

    // Frees the bound libraries; also done on destruction.
    void release();

private:
    bool bind();

    Modules modules_;
    TokenLibrary token_;
    std::optional<PadDialogBinding> padDialog_;
    std::uint32_t slot_ = 0;
    std::uint8_t record_[token::kFullRecordSize] = {};
};

// Installs COM error information for a failed outcome (description: the message,
// source: the ProgID registered for `clsid`, interface: GUID_NULL) and returns the code
// itself as the HRESULT; S_OK for success.
HRESULT reportOutcome(REFCLSID clsid, const KeyOutcome& outcome);

} // namespace z7
