// The certificates page: the certificates held on the selected key, viewed, registered
// in and removed from the user's stores, and deleted from the key.
#pragma once

#include "dialog_base.h"
#include "operation_key.h"
#include "pad_messages.h"
#include "token_list.h"

#include <string>

namespace z7::tool {

class CCertificate : public DialogBase {
public:
    // `pinpadModule`: the PIN pad library, loaded by name (texts at construction, the
    // message dialogs per operation).
    explicit CCertificate(const wchar_t* pinpadModule = kPinpadModuleName);
    ~CCertificate() override;

    // Creates the page (template 130) as a child of `parent`.
    bool create(HWND parent);

    void setKeyList(CQuillTokenList* list);
    void setKey(TokenItemRef key);
    // Stores the language, re-applies the texts and refills the list (rows deleted
    // first when `clearFirst`).
    void setLanguage(std::uint32_t languageId, bool clearFirst);
    // Forgets the selected row (the main dialog does so when the last key leaves).
    void clearSelectedRow();

private:
    BOOL onInitDialog() override;
    bool onCommand(WORD id, WORD code, HWND control) override;
    bool onNotify(NMHDR* header, LRESULT& result) override;

    HWND list() const;
    void fillList(bool firstTime);
    void setColumns(bool insert);
    void addRow(int row, const CQuillCertItem& entry);
    // The key pair shown in the selected row; null without a key or a valid selection.
    const CQuillCertItem* selectedEntry() const;
    void reselectRow();
    std::string containerPath(const CQuillCertItem& entry) const;
    // Whether the page still holds the key list and the key that `started` names.
    bool holds(const OperationKey& started) const;

    // certificate_operations.cpp
    void view();
    void registerCertificate();
    void unregisterCertificate();
    void deleteCertificate();
    void cleanUp();

    void showOutcome(const wchar_t* captionKey, bool success);

    CQuillTokenList* list_ = nullptr;
    TokenItemRef key_;
    std::uint32_t languageId_ = 0;
    int selectedRow_ = -1;
    bool filling_ = false; // the page's own row changes are no selection by the user
    std::wstring pinpadModule_;
    PageTexts texts_;
};

} // namespace z7::tool
