// The key settings page: PIN verification (with the forced change of a factory PIN),
// PIN change, renaming, key information, communication mode and the online updater.
// PIN entry and every dialog of these operations belong to the PIN pad library; the
// page prepares the calls and reports the outcome. No PIN passes through the page.
#pragma once

#include "dialog_base.h"
#include "operation_key.h"
#include "page_layout.h"
#include "pad_messages.h"
#include "token_list.h"

#include <functional>
#include <string>

namespace z7::tool {

class CUShieldSetting : public DialogBase {
public:
    // `pinpadModule`: the PIN pad library, loaded by name (texts at construction, the
    // PIN pad and the dialogs per operation).
    explicit CUShieldSetting(const wchar_t* pinpadModule = kPinpadModuleName);
    ~CUShieldSetting() override;

    // Creates the page (template 129) as a child of `parent`.
    bool create(HWND parent);

    void setKeyList(CQuillTokenList* list);
    void setKey(TokenItemRef key);
    // Stores the language and, when the page holds a key, enables the key buttons.
    void setLanguage(std::uint32_t languageId);
    // Buttons 1006, 1007, 1008, 1037 and 1011 together; 1012 is never disabled.
    void enableKeyButtons(bool enable);

    // Called after a successful label change so that the main dialog re-applies its
    // texts with key refresh.
    std::function<void()> onLabelChanged;

private:
    BOOL onInitDialog() override;
    bool onCommand(WORD id, WORD code, HWND control) override;
    bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

    void layOutPictureArea();
    HWND createStatic(int id, DWORD style, const Box& box);

    // ushield_pin_operations.cpp
    void verifyPin();
    void forceNewPin(PadIndicatorBinding& pad, const OperationKey& started);
    void changePin();
    TokenResult runPinOperation(PadIndicatorBinding& pad, PadUseType use, std::uint32_t option);

    // ushield_key_operations.cpp
    void changeLabel();
    void showKeyInformation();
    void switchMode();

    const TokenFunctions& token() const;
    // Whether the page still holds the key that `started` names.
    bool holds(const OperationKey& started) const { return started.heldBy(key_); }
    void refreshKey();
    void showMessage(std::uint32_t option, const std::wstring& caption, const std::wstring& text);
    void showOutcome(const wchar_t* captionKey, bool success);

    CQuillTokenList* list_ = nullptr;
    TokenItemRef key_;
    std::uint32_t languageId_ = 0;
    std::wstring pinpadModule_;
    PageTexts texts_;
    unique_gdi<HBITMAP> logo_;
};

} // namespace z7::tool
