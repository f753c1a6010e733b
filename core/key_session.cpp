/*
 * Works with the one key present through the token module. findSingleKey must succeed first: it
 * binds the modules, requires exactly one present slot and reads that slot's full device record,
 * which serialNumber and languageIndex read from. The PIN operations act on that slot and turn the
 * module's result into a KeyOutcome. Caller PINs are copied into a SecretBytes before use, and the
 * formatting record is wiped after the call. reportOutcome turns a failed outcome into COM error
 * info plus an HRESULT.
 */
#include "key_session.h"

#include "com_ptr.h"
#include "deployment.h"
#include "init_record.h"
#include "secure_buffer.h"

#include <oleauto.h>

#include <algorithm>
#include <string>

namespace z7 {
namespace {

constexpr std::size_t kSlotEntries = 16;
constexpr std::size_t kPinInfoSize = 8;
constexpr std::size_t kPinInfoTriesByte = 2;

KeyOutcome notFound() { return { code::kNotFound, message::kNotFound }; }

// Each byte becomes the code unit of the same value; a null pointer gives an empty string.
std::wstring widenAscii(const char* text)
{
    std::wstring out;
    for (; text && *text; ++text)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

} // namespace

KeySession::KeySession(const Modules& modules)
    : modules_(modules)
    , token_(modules.token)
{
    // A pad dialog exists only when a pinpad module is given, and then bind() also requires it to
    // be bound.
    if (modules_.pinpad)
        padDialog_.emplace(modules_.pinpad);
}

bool KeySession::bind() { return token_.bound() && (!padDialog_ || padDialog_->bound()); }

KeyOutcome KeySession::findSingleKey()
{
    std::uint32_t slots[kSlotEntries] = {};
    std::uint32_t count = token::kMaxSlots;
    // If binding fails, both bindings are dropped before not-found is reported.
    if (!bind()) {
        release();
        return notFound();
    }
    if (token().getSlotList(token::kSlotsPresent, slots, &count) != token::kOk)
        return { code::kNoKey, message::kSlotListFailed };
    if (count == 0)
        return { code::kNoKey, message::kNoKey };
    if (count > 1)
        return { code::kNotOneKey, message::kNotOneKey };
    slot_ = slots[0];
    // Cleared first so that nothing from an earlier read remains in the record.
    std::fill(std::begin(record_), std::end(record_), 0);
    if (token().getDeviceInfo(slot_, token::kMaskFull, record_) != token::kOk)
        return { code::kReadFailed, message::kReadFailed };
    return kSuccess;
}

std::string KeySession::serialNumber() const
{
    return device_record::readText(
        record_, device_record::full::kSerial, device_record::kSerialLength);
}

std::uint16_t KeySession::languageIndex() const
{
    return device_record::read16(record_, device_record::full::kLanguageIndex);
}

std::optional<std::uint8_t> KeySession::triesLeft() const
{
    std::uint8_t info[kPinInfoSize] = {};
    // The parameter entry point may be absent, and then the count is unknown rather than 0.
    if (!token().manTokenParam
        || token().manTokenParam(slot_, token::kParamPinInfo, info) != token::kOk)
        return std::nullopt;
    // Byte 2 of the 8-byte PIN information holds the tries left.
    return info[kPinInfoTriesByte];
}

KeyOutcome KeySession::changePinOnPad(PadIndicatorBinding& pad)
{
    const TokenResult result = pad.run(
        PadUseChangePin, slot_, token::kUserPin, reinterpret_cast<void*>(token().changePin));
    return mapPinChangeResult(result, [this] { return triesLeft(); });
}

KeyOutcome KeySession::initialiseOnPad(PadIndicatorBinding& pad)
{
    const TokenResult result
        = pad.run(PadUseInitDevice, slot_, 0, reinterpret_cast<void*>(token().initToken));
    return mapPadInitResult(result);
}

KeyOutcome KeySession::initialiseWithPin(const std::uint8_t* pin, std::size_t length)
{
    SecretBytes<kCallerPinCapacity> secret;
    // A PIN that does not fit the secret buffer is rejected before anything reaches the module.
    if (!secret.assign(pin, length))
        return { code::kBadParameter, message::kBadParameter };
    std::uint8_t record[kInitRecordSize];
    buildInitRecord(record, deployment::kInitKey.data(), secret.data(),
        static_cast<std::uint32_t>(secret.size()));
    const TokenResult result = token().initToken(slot_, record);
    // The record holds the addresses of the key and the PIN copy; it is wiped once the module has
    // returned.
    secureWipe(record, sizeof record);
    return mapDirectInitResult(result);
}

KeyOutcome KeySession::login(const std::uint8_t* pin, std::size_t length)
{
    SecretBytes<kCallerPinCapacity> secret;
    if (!secret.assign(pin, length))
        return { code::kBadParameter, message::kBadParameter };
    return mapLoginResult(token().login(
        slot_, token::kUserPin, secret.data(), static_cast<std::uint32_t>(secret.size())));
}

void KeySession::release()
{
    token_.release();
    padDialog_.reset();
}

HRESULT reportOutcome(REFCLSID clsid, const KeyOutcome& outcome)
{
    // Success leaves the thread's error info untouched.
    if (outcome.ok())
        return S_OK;
    com_ptr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(create.put()))) {
        create->SetGUID(GUID_NULL);
        unique_cotaskmem<wchar_t> progId;
        // The source is set only when the CLSID has a ProgID.
        if (SUCCEEDED(ProgIDFromCLSID(clsid, progId.put())))
            create->SetSource(progId.get());
        const std::wstring description = widenAscii(outcome.message);
        // SetDescription takes a non-const string and does not need ownership of it.
        create->SetDescription(const_cast<wchar_t*>(description.c_str()));
        if (auto info = create.query<IErrorInfo>())
            SetErrorInfo(0, info.get());
    }
    // The outcome's code is returned even when no error info could be created.
    return static_cast<HRESULT>(outcome.code);
}

} // namespace z7
