/*
 * Loads the PIN pad library by name into three separate bindings, each keeping its own module
 * handle and resolving its own functions. A missing module or function leaves that pointer null,
 * so the call returns kNotAvailable without calling, and a language call does nothing. The
 * indicator binding owns one parameter block that it refills before each PIN entry and wipes after
 * it and on destruction.
 */
#include "pinpad_library.h"

#include "secure_buffer.h"

namespace z7 {
namespace {

constexpr std::uint8_t kLibrarySetting14 = 1;
constexpr std::uint8_t kLibrarySetting15 = 7;
constexpr std::uint32_t kLibrarySetting20 = 500;
constexpr std::size_t kTextCapacity = 256;

// The library reads the value through a pointer, so the address of this local copy is passed.
void callParam(Pinpad_Param_fn param, std::uint32_t value, std::uint32_t option)
{
    if (param)
        param(&value, option);
}

// Clears both PIN buffers and the length, so no entered PIN stays in the block between entries or
// after destruction.
void wipePins(PadParam& block)
{
    secureWipe(block.pin, sizeof block.pin);
    secureWipe(block.secondPin, sizeof block.secondPin);
    block.pinLength = 0;
}

} // namespace

PadIndicatorBinding::PadIndicatorBinding(const wchar_t* moduleName)
{
    // size tells the library which block layout it receives: 181 bytes in 64-bit builds, 177 in
    // 32-bit ones.
    block_.size = sizeof(PadParam);
    block_.librarySetting14 = kLibrarySetting14;
    block_.librarySetting15 = kLibrarySetting15;
    block_.librarySetting20 = kLibrarySetting20;

    // When the load fails, every function pointer stays null and run returns kNotAvailable.
    module_.reset(LoadLibraryW(moduleName));
    if (!module_)
        return;
    HMODULE m = module_.get();
    indicator_ = procAddress<Pinpad_Indicator_fn>(m, "Pinpad_Indicator");
    getKeyInfo_ = procAddress<Pinpad_GetKeyInfo_fn>(m, "Pinpad_GetKeyInfo");
    param_ = procAddress<Pinpad_Param_fn>(m, "Pinpad_Param");
    // Resolved with the binding though never called.
    procAddress<Pinpad_Generic_fn>(m, "Pinpad_CreateKeyEx");
    procAddress<Pinpad_Generic_fn>(m, "Pinpad_VerifyData");
    procAddress<Pinpad_Generic_fn>(m, "Pinpad_ParsePLWXML");
}

PadIndicatorBinding::~PadIndicatorBinding() { wipePins(block_); }

void PadIndicatorBinding::setLanguage(std::uint32_t value, std::uint32_t option)
{
    callParam(param_, value, option);
}

TokenResult PadIndicatorBinding::run(
    PadUseType use, std::uint32_t slot, std::uint32_t user, void* tokenFunction)
{
    block_.verifyArg1 = slot;
    block_.verifyArg2 = user;
    block_.minPinLength = kPadMinPin;
    block_.maxPinLength = kPadMaxPin;
    // The close-keys bit is ORed in, so any flag bits already in block_ stay set across runs.
    block_.flags |= kPadFlagCloseKeys;
    block_.useType = use;
    // Sizes are only filled while 0, so the first run sets 32 x 28 for the full layout and later
    // runs keep whatever the block holds.
    applyDefaultKeySize(block_, kPadLayoutFull);
    // Cleared before the entry, so defaultPinEntered() reflects only this run.
    block_.defaultPinEntered = 0;
    // The indicator needs the key table: without either function nothing is called.
    if (!indicator_ || !getKeyInfo_)
        return token::kNotAvailable;
    const PadKey* keys = getKeyInfo_(kPadLayoutFull);
    // The pad writes the entered PINs into block_; they are wiped right after the call, whatever
    // the result.
    const auto result = static_cast<TokenResult>(indicator_(0, tokenFunction, keys, &block_));
    wipePins(block_);
    return result;
}

PadDialogBinding::PadDialogBinding(const wchar_t* moduleName)
{
    module_.reset(LoadLibraryW(moduleName));
    showDialog_ = procAddress<Pinpad_ShowDialog_fn>(module_.get(), "Pinpad_ShowDialog");
    param_ = procAddress<Pinpad_Param_fn>(module_.get(), "Pinpad_Param");
}

void PadDialogBinding::setLanguage(std::uint32_t value, std::uint32_t option)
{
    callParam(param_, value, option);
}

std::int32_t PadDialogBinding::showDialog(std::uint32_t number, void* record)
{
    if (!showDialog_)
        return static_cast<std::int32_t>(token::kNotAvailable);
    return showDialog_(number, record);
}

PadTextBinding::PadTextBinding(const wchar_t* moduleName)
{
    module_.reset(LoadLibraryW(moduleName));
    getText_ = procAddress<Pinpad_MLGetText_fn>(module_.get(), "Pinpad_MLGetText");
    changeDialog_ = procAddress<Pinpad_MLChangeDlgRes_fn>(module_.get(), "Pinpad_MLChangeDlgRes");
    param_ = procAddress<Pinpad_Param_fn>(module_.get(), "Pinpad_Param");
}

void PadTextBinding::setLanguage(std::uint32_t value, std::uint32_t option)
{
    callParam(param_, value, option);
}

std::wstring PadTextBinding::text(const wchar_t* section, const wchar_t* key)
{
    if (!getText_)
        return {};
    wchar_t buffer[kTextCapacity] = {};
    getText_(section, key, buffer, kTextCapacity);
    // Forces a terminator in case the library filled all 256 characters without one, so the
    // wstring stops inside the buffer.
    buffer[kTextCapacity - 1] = L'\0';
    return buffer;
}

std::int32_t PadTextBinding::applyDialog(const wchar_t* dialogName, HWND window)
{
    if (!changeDialog_)
        return static_cast<std::int32_t>(token::kNotAvailable);
    return changeDialog_(dialogName, window);
}

} // namespace z7
