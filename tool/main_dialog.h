// The tool's main dialog: the key and language selectors, the three pages on a tab
// control, the links to the bank's web site and to the user manual. It rebuilds the key
// list at start and whenever the device monitor reports a key arriving or leaving.
#pragma once

#include "about_page.h"
#include "certificate_page.h"
#include "dialog_base.h"
#include "hyperlink.h"
#include "token_list.h"
#include "ushield_setting.h"
#include "ui_language.h"

#include <string>

namespace z7::tool {

// The registered message of the device monitor's notices.
inline constexpr const wchar_t kKeyNoticeName[] = L"{059D1DCF-7032-4eb5-A58B-33E72F639DC2}_PLW";
inline constexpr LPARAM kDeviceChangeNotice = 0x219; // the lParam of every notice
inline constexpr WPARAM kKeyArrived = 0x8000;
inline constexpr WPARAM kKeyRemoved = 0x8004;

// The registered message's number, registered on first use.
UINT keyNoticeMessage();

class CQuillToolsDlg : public DialogBase {
public:
    // `textModule`: the library that supplies the texts (the PIN pad library).
    explicit CQuillToolsDlg(const wchar_t* textModule = kPinpadModuleName);
    ~CQuillToolsDlg() override;

    // What the dialog holds, for the start-up code and for tests.
    const CQuillTokenList& keyList() const { return keyList_; }
    CQuillTokenItem* selectedKey() const { return selectedKey_.get(); }
    std::uint32_t languageId() const { return language_.inForce(); }
    CUShieldSetting& settingsPage() { return settings_; }
    CCertificate& certificatePage() { return certificates_; }
    CQuillAbout& aboutPage() { return about_; }
    const CHyperlink& webLink() const { return webLink_; }
    const CHyperlink& helpLink() const { return helpLink_; }

protected:
    BOOL onInitDialog() override;
    bool onCommand(WORD id, WORD code, HWND control) override;
    bool onNotify(NMHDR* header, LRESULT& result) override;
    bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    enum class Change { Arrival, Removal };

    void createPages();
    void placePages();
    void setTabTexts(bool insert); // insert: the first time
    void rebuildKeySelector(Change change);
    void handPagesTheKey();
    void onKeyNotice(WPARAM wParam, LPARAM lParam);
    void selectKey();
    void changeLanguage();
    void applyTexts(bool refreshKey);
    void rebuildLanguageSelector();
    void createLinks();
    void refreshLinks();
    void showPage();
    bool paintMinimised();

    std::wstring selectorText(int index) const;
    RECT helpLinkRect(const std::wstring& text) const;
    static std::wstring entryText(const CQuillTokenItem& item);

    // Members are released in the reverse of this order: the language names and the text
    // library they were read through, the links, the selected key, the key list, the pages.
    CUShieldSetting settings_;
    CCertificate certificates_;
    CQuillAbout about_;
    CQuillTokenList keyList_;
    std::size_t keyCount_ = 0;
    TokenItemRef selectedKey_;
    CHyperlink webLink_;
    CHyperlink helpLink_;
    PadTextBinding texts_;
    ToolLanguage language_;
    HICON icon_ = nullptr; // a shared resource icon: nothing to release
};

} // namespace z7::tool
