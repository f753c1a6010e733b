/*
 * Fills a report list view with one row per key pair of the held key that has a certificate, each
 * row's lParam holding that pair's address, and turns button clicks and double clicks into the
 * page's operations. selectedRow_ follows the user's selection through LVN_ITEMCHANGED except
 * while fillList runs, so a refill keeps the row and reselectRow marks it again. selectedEntry
 * accepts a row only while its lParam is still one of the held key's pairs. setKeyList and setKey
 * only store; the list changes at creation and on setLanguage.
 */
#include "certificate_page.h"

#include "cert_store.h"
#include "container_list.h"
#include "page_layout.h"
#include "resource.h"
#include "text_keys.h"

#include <commctrl.h>

#include <array>

namespace z7::tool {
namespace {

constexpr std::array kColumnKeys
    = { text_key::kListOwner, text_key::kListIssuer, text_key::kListStart, text_key::kListEnd };
constexpr std::array kEntryButtons
    = { IDC_CERT_DELETE, IDC_CERT_VIEW, IDC_CERT_REGISTER, IDC_CERT_UNREGISTER };

std::wstring nameOf(const CQuillCertItem& entry, CertAttribute kind)
{
    CertAttributeValue value;
    // Both helpers give an empty cell when the attribute cannot be read from the certificate.
    if (certificateAttribute(entry.certificate(), entry.certificateLength(), kind, value) != 0)
        return {};
    return value.text;
}

std::wstring timeOf(const CQuillCertItem& entry, CertAttribute kind)
{
    CertAttributeValue value;
    if (certificateAttribute(entry.certificate(), entry.certificateLength(), kind, value) != 0)
        return {};
    return formatLocalTime(value.time);
}

} // namespace

CCertificate::CCertificate(const wchar_t* pinpadModule)
    : pinpadModule_(pinpadModule)
    , texts_(pinpadModule_.c_str())
{
}

// DialogBase's destructor would run only after the members, key_ among them, are destroyed.
CCertificate::~CCertificate()
{
    // The rows point into the key item: the window goes while the item is still held.
    if (hwnd())
        DestroyWindow(hwnd());
}

bool CCertificate::create(HWND parent)
{
    // Registers the list view class, which the template's list control needs before
    // CreateDialogParamW builds it.
    INITCOMMONCONTROLSEX controls { sizeof controls, ICC_LISTVIEW_CLASSES };
    InitCommonControlsEx(&controls);
    return DialogBase::create(parent, IDD_DIALOG_CERTIFICATE) != nullptr;
}

HWND CCertificate::list() const { return item(IDC_CERT_LIST); }

void CCertificate::setKeyList(CQuillTokenList* list) { list_ = list; }

void CCertificate::setKey(TokenItemRef key) { key_ = std::move(key); }

void CCertificate::setLanguage(std::uint32_t languageId, bool clearFirst)
{
    languageId_ = languageId;
    // Before creation only the language is stored; onInitDialog then fills the list in it.
    if (!hwnd())
        return;
    if (clearFirst)
        ListView_DeleteAllItems(list());
    texts_.applyDialog(languageId_, text_key::kCertificateDialog, hwnd());
    fillList(false);
}

void CCertificate::clearSelectedRow() { selectedRow_ = -1; }

BOOL CCertificate::onInitDialog()
{
    fillList(true);
    return TRUE;
}

void CCertificate::setColumns(bool insert)
{
    RECT rect {};
    GetWindowRect(list(), &rect);
    const auto widths = certificateColumnWidths(rect.right - rect.left);
    for (int i = 0; i < static_cast<int>(kColumnKeys.size()); ++i) {
        std::wstring text = texts_.text(languageId_, kColumnKeys[i]);
        LVCOLUMNW column {};
        // Format and width are set only at insertion; later calls change just the captions, so
        // widths the user dragged stay.
        column.mask = LVCF_TEXT | (insert ? LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM : 0);
        column.fmt = LVCFMT_LEFT;
        column.cx = widths[i];
        column.iSubItem = i;
        column.pszText = text.data();
        if (insert)
            ListView_InsertColumn(list(), i, &column);
        else
            ListView_SetColumn(list(), i, &column);
    }
}

void CCertificate::fillList(bool firstTime)
{
    // Set while the rows are rebuilt, so that the deletions and insertions do not overwrite
    // selectedRow_.
    filling_ = true;
    if (firstTime) {
        for (int id : kEntryButtons)
            EnableWindow(item(id), TRUE);
        EnableWindow(item(IDC_CERT_CLEANUP), FALSE);
        // Forces report view whatever style the template gives, so the four columns show.
        SetWindowLongPtrW(
            list(), GWL_STYLE, (GetWindowLongPtrW(list(), GWL_STYLE) & ~LVS_TYPEMASK) | LVS_REPORT);
        ListView_SetExtendedListViewStyle(list(), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    }
    setColumns(firstTime);

    if (!key_) {
        for (int id : { IDC_CERT_CLEANUP, IDC_CERT_DELETE, IDC_CERT_REGISTER, IDC_CERT_UNREGISTER,
                 IDC_CERT_VIEW })
            EnableWindow(item(id), FALSE);
        ListView_DeleteAllItems(list());
        filling_ = false;
        return;
    }

    EnableWindow(list(), TRUE);
    ListView_DeleteAllItems(list());
    int rows = 0;
    bool withoutCertificate = false;
    // Pairs without certificate get no row and only enable cleanup; rows are numbered 0, 1, … in
    // the order of keyPairs.
    for (const auto& [number, entry] : key_->keyPairs()) {
        if (entry->certificatePresent())
            addRow(rows++, *entry);
        else
            withoutCertificate = true;
    }
    for (int id : kEntryButtons)
        EnableWindow(item(id), rows > 0);
    filling_ = false;
    if (selectedRow_ != -1)
        reselectRow();
    EnableWindow(item(IDC_CERT_CLEANUP), withoutCertificate);
}

void CCertificate::addRow(int row, const CQuillCertItem& entry)
{
    std::array<std::wstring, 4> texts
        = { nameOf(entry, CertAttribute::SubjectName), nameOf(entry, CertAttribute::IssuerName),
              timeOf(entry, CertAttribute::NotBefore), timeOf(entry, CertAttribute::NotAfter) };
    LVITEMW line {};
    line.mask = LVIF_TEXT | LVIF_PARAM;
    line.iItem = row;
    line.pszText = texts[0].data();
    // The address stays valid only while key_ holds the item; selectedEntry checks it before any
    // use.
    line.lParam = reinterpret_cast<LPARAM>(&entry);
    // The index the list view actually used, which the sub-item texts then address.
    const int at = ListView_InsertItem(list(), &line);
    for (int column = 1; column < static_cast<int>(texts.size()); ++column)
        ListView_SetItemText(list(), at, column, texts[column].data());
}

bool CCertificate::onNotify(NMHDR* header, LRESULT& result)
{
    if (header->idFrom != IDC_CERT_LIST)
        return false;
    switch (header->code) {
    case LVN_ITEMCHANGED:
        if (!filling_)
            selectedRow_ = reinterpret_cast<NMLISTVIEW*>(header)->iItem;
        result = 0;
        return true;
    case NM_DBLCLK:
        // A double click runs the same view as the View button.
        view();
        result = 0;
        return true;
    default:
        return false;
    }
}

bool CCertificate::onCommand(WORD id, WORD code, HWND)
{
    // Only button clicks count; other notification codes go to the default handling.
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_CERT_VIEW:
        view();
        return true;
    case IDC_CERT_REGISTER:
        registerCertificate();
        return true;
    case IDC_CERT_UNREGISTER:
        unregisterCertificate();
        return true;
    case IDC_CERT_DELETE:
        deleteCertificate();
        return true;
    case IDC_CERT_CLEANUP:
        cleanUp();
        return true;
    case IDOK:
    case IDCANCEL:
        return true; // Enter and Escape do nothing on a page
    default:
        return false;
    }
}

const CQuillCertItem* CCertificate::selectedEntry() const
{
    // Example: with two rows and selectedRow_ 2 the bounds test fails and no entry is returned.
    if (!key_ || selectedRow_ < 0 || selectedRow_ >= ListView_GetItemCount(list()))
        return nullptr;
    LVITEMW line {};
    line.mask = LVIF_PARAM;
    line.iItem = selectedRow_;
    if (!ListView_GetItem(list(), &line))
        return nullptr;
    // Rows point into the key item the page holds; anything else is not trusted.
    for (const auto& [number, entry] : key_->keyPairs())
        if (reinterpret_cast<LPARAM>(entry.get()) == line.lParam)
            return entry.get();
    // Reached when no pair of the key held now has the row's address.
    return nullptr;
}

void CCertificate::reselectRow()
{
    // Selects and focuses row selectedRow_ and gives the list the keyboard focus, so the highlight
    // shows.
    ListView_SetItemState(
        list(), selectedRow_, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetFocus(list());
}

bool CCertificate::holds(const OperationKey& started) const
{
    return list_ && started.heldBy(key_);
}

std::string CCertificate::containerPath(const CQuillCertItem& entry) const
{
    // Needs key_; callers get here only after selectedEntry returned an entry, which requires one.
    return deviceReaderPath(key_->deviceName()) + entry.containerName();
}

void CCertificate::showOutcome(const wchar_t* captionKey, bool success)
{
    // The caption and the success or failure text both come from captionKey in the page's
    // language.
    showPadMessage(pinpadModule_.c_str(), languageId_, kPadLanguageId,
        texts_.text(languageId_, captionKey), texts_.outcome(languageId_, captionKey, success),
        false);
}

} // namespace z7::tool
