// The about page: the provider's name, the tool's version and the rights notice.
#pragma once

#include "dialog_base.h"
#include "pad_messages.h"

#include <array>
#include <cstdint>

namespace z7::tool {

inline constexpr const wchar_t kToolVersion[] = L"1.0.0.22";

class CQuillAbout : public DialogBase {
public:
    // `pinpadModule`: the PIN pad library that supplies the texts, loaded by name.
    explicit CQuillAbout(const wchar_t* pinpadModule = kPinpadModuleName);
    ~CQuillAbout() override;

    // Creates the page (template 131) as a child of `parent`.
    bool create(HWND parent);
    // Stores the language and shows the version and rights lines in it.
    void setLanguage(std::uint32_t languageId);

private:
    BOOL onInitDialog() override;
    bool onCommand(WORD id, WORD code, HWND control) override;
    void showTexts();

    std::uint32_t languageId_ = 0;
    PageTexts texts_;
    // The four lines the page creates (the template's statics with these ids stay hidden).
    std::array<HWND, 4> lines_ {};
};

} // namespace z7::tool
