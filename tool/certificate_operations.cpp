// What the buttons of the certificates page do: view, register and unregister a
// certificate, delete it from the key, and clean up a key pair without certificate.
#include "busy_flag.h"
#include "cert_store.h"
#include "certificate_page.h"
#include "page_texts.h"
#include "resource.h"
#include "service_event.h"
#include "text_keys.h"

#include <commctrl.h>

namespace z7::tool {
namespace {

// The smart-card code for an action the user cancelled (at the provider's PIN prompt).
constexpr DWORD kCancelledByUser = 0x8010006E;
constexpr std::size_t kMaxWarningChars = 255;
constexpr int kMaxSubjectChars = 128;

} // namespace

// Every operation keeps the key it started on, and with it the entry of the selected row,
// and ends after any dialog once the page no longer holds that key (operation_key.h).

void CCertificate::view()
{
    const CQuillCertItem* entry = selectedEntry();
    if (!entry)
        return;
    const OperationKey started(key_);
    viewCertificate(hwnd(), nullptr, entry->certificate(), entry->certificateLength());
    if (!holds(started))
        return;
    reselectRow();
}

void CCertificate::registerCertificate()
{
    const CQuillCertItem* entry = selectedEntry();
    if (!entry)
        return;
    const OperationKey started(key_);
    const DWORD result
        = addCertificate(kProviderName, entry->algorithm(), containerPath(*entry).c_str(),
            entry->keySpec(), entry->certificate(), entry->certificateLength());
    showOutcome(text_key::kRegister, result == 0);
    if (!holds(started))
        return;
    reselectRow();
}

void CCertificate::unregisterCertificate()
{
    const CQuillCertItem* entry = selectedEntry();
    if (!entry)
        return;
    const OperationKey started(key_);
    const DWORD result = removeCertificates(
        kProviderName, entry->algorithm(), containerPath(*entry).c_str(), entry->keySpec());
    showOutcome(text_key::kUnregister, result == 0);
    if (!holds(started))
        return;
    reselectRow();
}

void CCertificate::deleteCertificate()
{
    if (!list_ || busyFlag())
        return;
    const CQuillCertItem* entry = selectedEntry();
    if (!entry)
        return;
    const BusyScope busy;
    const OperationKey started(key_);

    wchar_t subject[kMaxSubjectChars + 1] = {};
    ListView_GetItemText(list(), selectedRow_, 0, subject, kMaxSubjectChars + 1);
    const std::wstring warning = fillPlaceholder(
        texts_.text(languageId_, text_key::kDeleteWarning), subject, kMaxWarningChars);
    if (showPadMessage(pinpadModule_.c_str(), languageId_, kPadLanguageId,
            texts_.text(languageId_, text_key::kDeleteCertificate), warning, true)
        != 0)
        return; // not confirmed, or no dialog to confirm with
    if (!holds(started))
        return;

    // The provider asks for the PIN.
    const DWORD result = list_->deleteCertificate(started.item(), *entry);
    if (!holds(started) || result == kCancelledByUser)
        return;
    if (result == 0) {
        // The key's items keep the key pair without certificate: the refill leaves the
        // row out. Its place goes to the next certificate, which the user did not choose.
        selectedRow_ = -1;
        fillList(false);
    }
    showOutcome(text_key::kDeleteCertificate, result == 0);
}

void CCertificate::cleanUp()
{
    if (!key_ || !list_ || busyFlag())
        return;
    const BusyScope busy;
    const OperationKey started(key_);
    const CQuillCertItem* entry = nullptr;
    for (const auto& [number, pair] : started.item()->keyPairs()) {
        if (!pair->certificatePresent()) {
            entry = pair.get();
            break;
        }
    }
    if (!entry)
        return;
    // The provider asks for the PIN.
    const DWORD result = list_->deleteCertificate(started.item(), *entry);
    if (!holds(started) || result == kCancelledByUser)
        return;
    if (result == 0)
        signalKeyService();
    showOutcome(text_key::kCleanUp, result == 0);
}

} // namespace z7::tool
