// The exports of the PIN pad library: PIN entry, the small dialogs and the texts of
// the language in force. Without answers.txt in the virtual U-shield's folder the
// dialogs are real windows; with it they take the scripted answers (scripted_answers.h).
//
// Pinpad_Param takes option 1 (an LCID) and option 0 (a key's language index, or an LCID
// above 255); any other option, like a null value, is refused with 0xE0110002.
// Pinpad_MLGetText and Pinpad_MLChangeDlgRes answer 0xE0110007 for a missing text or section.
#include "key_tables.h"
#include "module_unload.h"
#include "pad_language.h"
#include "pad_texts.h"
#include "pin_dialog.h"
#include "pin_entry.h"
#include "pin_notice.h"
#include "pinpad_results.h"
#include "scripted_answers.h"
#include "show_dialog.h"
#include "vkey_store.h"

using namespace z7;
using namespace z7::pinpad;

namespace {

PromptEnd askPins(const PinRequest& request, EnteredPins& pins)
{
    return vkey::scriptedMode() ? scriptedPins(request, pins) : askPinsInteractively(request, pins);
}

} // namespace

extern "C" {

TokenResult Z7_CALL Pinpad_Param(const std::uint32_t* value, std::uint32_t option)
{
    if (!value)
        return kBadParameter;
    const auto lcid = languageOfParam(*value, option);
    if (!lcid)
        return kBadParameter;
    setLanguage(*lcid);
    vkey::logShown(paramLine(*lcid));
    return kOk;
}

const PadKey* Z7_CALL Pinpad_GetKeyInfo(std::uint32_t layout) { return keyTable(layout); }

TokenResult Z7_CALL Pinpad_Indicator(
    std::uintptr_t /*reserved*/, void* tokenFunction, const PadKey* keys, PadParam* block)
{
    return runIndicator(tokenFunction, keys, block, askPins, tellUser);
}

TokenResult Z7_CALL Pinpad_ShowDialog(std::uint32_t number, void* record)
{
    return showDialog(number, record);
}

TokenResult Z7_CALL Pinpad_MLGetText(
    const wchar_t* section, const wchar_t* key, wchar_t* buffer, std::uint32_t size)
{
    return getText(section, key, buffer, size);
}

TokenResult Z7_CALL Pinpad_MLChangeDlgRes(const wchar_t* dialogName, HWND window)
{
    return translateDialog(dialogName, window);
}

// Resolved by the suite's binding but not offered by this library.
TokenResult Z7_CALL Pinpad_CreateKeyEx() { return kNotAvailable; }
TokenResult Z7_CALL Pinpad_VerifyData() { return kNotAvailable; }
TokenResult Z7_CALL Pinpad_ParsePLWXML() { return kNotAvailable; }

// The suite binds this library per operation: every unload gives back what the runtime
// kept.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    releaseRuntimeOnUnload(instance, reason, reserved);
    return TRUE;
}

} // extern "C"
