// The PIN pad and text library "Z7Pinpad_PLW.dll", loaded by name for one page or one
// operation. Three bindings: PIN entry (indicator), the small dialogs, and the texts.
// A missing library or function makes every call answer 0xE011FFFF without calling;
// the language call is then skipped.
#pragma once

#include "pad_records.h"
#include "token_abi.h"
#include "win_handles.h"

#include <windows.h>

#include <string>

namespace z7 {

inline constexpr const wchar_t kPinpadModuleName[] = L"Z7Pinpad_PLW.dll";

using Pinpad_Param_fn = std::int32_t(Z7_CALL*)(const std::uint32_t* value, std::uint32_t option);
using Pinpad_GetKeyInfo_fn = const PadKey*(Z7_CALL*)(std::uint32_t layout);
using Pinpad_Indicator_fn = std::int32_t(Z7_CALL*)(
    std::uintptr_t reserved, void* tokenFunction, const PadKey* keys, void* block);
using Pinpad_Generic_fn = std::int32_t(Z7_CALL*)();
using Pinpad_ShowDialog_fn = std::int32_t(Z7_CALL*)(std::uint32_t number, void* record);
using Pinpad_MLGetText_fn = std::int32_t(Z7_CALL*)(
    const wchar_t* section, const wchar_t* key, wchar_t* buffer, std::uint32_t size);
using Pinpad_MLChangeDlgRes_fn = std::int32_t(Z7_CALL*)(const wchar_t* dialogName, HWND window);

// Pinpad_Param options: the tool passes a language identifier with option 1; the COM
// objects pass the key's language index with option 0.
inline constexpr std::uint32_t kPadLanguageId = 1;
inline constexpr std::uint32_t kPadLanguageIndex = 0;

// Key table layout the suite asks the library for.
inline constexpr std::uint32_t kPadLayoutFull = pad_key::Full;

// PIN entry: Pinpad_Indicator with the parameter block of this build.
class PadIndicatorBinding {
public:
    explicit PadIndicatorBinding(const wchar_t* moduleName = kPinpadModuleName);
    ~PadIndicatorBinding();
    PadIndicatorBinding(const PadIndicatorBinding&) = delete;
    PadIndicatorBinding& operator=(const PadIndicatorBinding&) = delete;

    bool loaded() const { return static_cast<bool>(module_); }
    void setLanguage(std::uint32_t value, std::uint32_t option);

    // Runs one PIN entry for `slot` with the given token function (QuillT_Login,
    // QuillT_ChangePin or QuillT_InitToken to match `use`). Returns the pad's result:
    // 0, -100 (0xFFFFFF9C) for cancel, or the token function's result.
    TokenResult run(PadUseType use, std::uint32_t slot, std::uint32_t user, void* tokenFunction);

    const PadParam& block() const { return block_; }
    // After a successful check: the PIN entered was the factory PIN.
    bool defaultPinEntered() const { return block_.defaultPinEntered != 0; }

private:
    unique_hmodule module_;
    Pinpad_Indicator_fn indicator_ = nullptr;
    Pinpad_GetKeyInfo_fn getKeyInfo_ = nullptr;
    Pinpad_Param_fn param_ = nullptr;
    PadParam block_ {};
};

// The library's small dialogs: label edit (6), key information (7), message (8),
// communication mode (9).
class PadDialogBinding {
public:
    explicit PadDialogBinding(const wchar_t* moduleName = kPinpadModuleName);
    PadDialogBinding(const PadDialogBinding&) = delete;
    PadDialogBinding& operator=(const PadDialogBinding&) = delete;

    bool bound() const { return showDialog_ != nullptr; }
    void setLanguage(std::uint32_t value, std::uint32_t option);
    std::int32_t showDialog(std::uint32_t number, void* record);

private:
    unique_hmodule module_;
    Pinpad_ShowDialog_fn showDialog_ = nullptr;
    Pinpad_Param_fn param_ = nullptr;
};

// Texts of the language in force and translation of whole dialogs.
class PadTextBinding {
public:
    explicit PadTextBinding(const wchar_t* moduleName = kPinpadModuleName);
    PadTextBinding(const PadTextBinding&) = delete;
    PadTextBinding& operator=(const PadTextBinding&) = delete;

    void setLanguage(std::uint32_t value, std::uint32_t option);
    // The text of `key` in section `section`, empty when the library or the key is missing.
    std::wstring text(const wchar_t* section, const wchar_t* key);
    // Replaces a dialog's captions from the section named after its resource.
    std::int32_t applyDialog(const wchar_t* dialogName, HWND window);

private:
    unique_hmodule module_;
    Pinpad_MLGetText_fn getText_ = nullptr;
    Pinpad_MLChangeDlgRes_fn changeDialog_ = nullptr;
    Pinpad_Param_fn param_ = nullptr;
};

} // namespace z7
