// The certificates page against the virtual U-shield and the user's certificate stores.
#include "cert_store.h"
#include "certificate_page.h"
#include "container_list.h"
#include "crypt_handles.h"
#include "page_fixture.h"
#include "resource.h"
#include "service_event.h"
#include "store_links.h"

#include <commctrl.h>

#include <array>

using namespace z7;
using namespace z7::tool;
using test::shownOf;

namespace {

// The virtual slot that every test plugs its key into.
constexpr std::uint32_t kSlot = 2;
constexpr std::uint32_t kEnglish = 1033;
// The buttons that act on the selected row, enabled only while the list has rows. The clean-up
// button is checked separately because a pair without a certificate enables it.
constexpr std::array kEntryButtons
    = { IDC_CERT_VIEW, IDC_CERT_REGISTER, IDC_CERT_UNREGISTER, IDC_CERT_DELETE };

struct Link {
    std::string container;
    DWORD keySpec = 0;
};

// The key links to our provider in `store` whose container lies on `device`.
std::vector<Link> linksIn(const wchar_t* store, const std::string& device)
{
    std::vector<Link> links;
    for (const auto& link : test::storeLinks(store)) {
        const std::string container = vkey::narrow(link.container);
        // rfind(prefix, 0) == 0 is a starts-with test, so only containers on this test's device
        // count.
        if (vkey::narrow(link.provider) == kProviderName
            && container.rfind(deviceReaderPath(device), 0) == 0)
            links.push_back({ container, link.keySpec });
    }
    return links;
}

class CertificatePageTest : public test::PageTest {
protected:
    // Registration leaves links in the user's real stores, so both stores are cleared of this
    // device's entries before the base fixture tears down.
    void TearDown() override
    {
        // Registered certificates carry the product's provider name: remove ours by device.
        removeCertificates(kProviderName, kStorePersonal, deviceReaderPath(device).c_str(), 0);
        removeCertificates(kProviderName, kStoreSm2, deviceReaderPath(device).c_str(), 0);
        test::PageTest::TearDown();
    }

    // A key with an RSA certificate on the exchange pair and an SM2 certificate on the
    // signature pair of "PLW-A", and a pair without certificate in "PLW-B" when asked.
    void plug(bool withBarePair)
    {
        // The same serial is used each time; calling plug again rewrites the slot with the full
        // set of certificates.
        auto key = test::VirtualKeys::makeKey("PLW0000000000002", device);
        // Exchange pair holds public key 1 and the RSA certificate; signature pair holds public
        // key 2 and the SM2 certificate.
        key.containers.push_back(
            { "PLW-A", { test::publicKeyBlob(1), rsa }, { test::publicKeyBlob(2), sm2 } });
        if (withBarePair)
            key.containers.push_back({ "PLW-B", { test::publicKeyBlob(3), {} }, {} });
        keys.plug(kSlot, key);
    }

    void open(CCertificate& onPage, TokenItemRef key)
    {
        // The key list and key are set before create, and the language after the page is shown, as
        // the tests below rely on a filled list right after open.
        onPage.setKeyList(&list);
        onPage.setKey(std::move(key));
        ASSERT_TRUE(onPage.create(parent.get()));
        ShowWindow(onPage.hwnd(), SW_SHOW);
        onPage.setLanguage(kEnglish, true);
    }

    HWND rows() const { return page.item(IDC_CERT_LIST); }
    int rowCount() const { return ListView_GetItemCount(rows()); }

    // A click on a row: the selection moves there.
    void selectRow(int row)
    {
        // Clearing the selection on every row (index -1) first keeps the selection to a single
        // row, as a click would.
        ListView_SetItemState(rows(), -1, 0, LVIS_SELECTED);
        ListView_SetItemState(
            rows(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    std::wstring cell(int row, int column) const
    {
        wchar_t text[256] = {};
        ListView_GetItemText(rows(), row, column, text, 256);
        return text;
    }

    // The logs are cleared before each action, so messages() and "csp-pin" counts afterwards cover
    // only this click. The answers are queued before the click that consumes them.
    void run(int button, const std::vector<std::string>& answers)
    {
        keys.clearLogs();
        keys.queueAnswers(answers);
        test::click(page.hwnd(), button);
    }

    std::vector<test::ShownFields> messages() const { return shownOf(keys, "message"); }

    static std::wstring subjectOf(const std::vector<std::uint8_t>& cert)
    {
        CertAttributeValue value;
        // The attribute call must return 0 here; on failure the returned text is what the default
        // value holds.
        EXPECT_EQ(
            certificateAttribute(cert.data(), cert.size(), CertAttribute::SubjectName, value), 0u);
        return value.text;
    }

    // Naming the device after the process keeps container paths, and so the store links that
    // TearDown removes, apart between test processes running at once.
    std::string device = "T" + std::to_string(GetCurrentProcessId());
    std::vector<std::uint8_t> rsa = test::readFixture(L"rsa2048.der");
    std::vector<std::uint8_t> sm2 = test::readFixture(L"sm2.der");
    CCertificate page;
};

TEST_F(CertificatePageTest, WithoutCertificatesTheButtonsAreDisabled)
{
    keys.plug(kSlot, test::VirtualKeys::makeKey("PLW0000000000002", device));
    // The empty list and disabled buttons must hold both with no key at all and with a key that
    // carries no certificates.
    for (const bool withKey : { false, true }) {
        SCOPED_TRACE(withKey);
        CCertificate empty;
        open(empty, withKey ? listKey(kSlot) : TokenItemRef());
        EXPECT_EQ(ListView_GetItemCount(empty.item(IDC_CERT_LIST)), 0);
        for (const int id : kEntryButtons)
            EXPECT_FALSE(IsWindowEnabled(empty.item(id))) << id;
        EXPECT_FALSE(IsWindowEnabled(empty.item(IDC_CERT_CLEANUP)));
    }
}

TEST_F(CertificatePageTest, RowsShowTheCertificatesAndAPairWithoutOneEnablesTheCleanUp)
{
    plug(true);
    const TokenItemRef key = listKey(kSlot);
    open(page, key);

    const HWND header = ListView_GetHeader(rows());
    ASSERT_EQ(Header_GetItemCount(header), 4);
    RECT listRect {};
    GetWindowRect(rows(), &listRect);
    const int width = listRect.right - listRect.left;
    // The columns take a third, a sixth and two quarters less 2 pixels of the list's width. For a
    // width of 600 that is 200, 100, 148 and 148.
    const std::array<int, 4> widths = { width / 3, width / 6, width / 4 - 2, width / 4 - 2 };
    const std::array<const char*, 4> titles
        = { "Issued to", "Issued by", "Valid from", "Valid to" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ListView_GetColumnWidth(rows(), i), widths[i]) << i;
        wchar_t title[64] = {};
        LVCOLUMNW column {};
        column.mask = LVCF_TEXT;
        column.pszText = title;
        column.cchTextMax = 64;
        ListView_GetColumn(rows(), i, &column);
        EXPECT_EQ(vkey::narrow(title), titles[i]);
    }
    const DWORD extended = ListView_GetExtendedListViewStyle(rows());
    EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(extended & LVS_EX_GRIDLINES);

    // Two rows for three pairs: the pair without a certificate in "PLW-B" gets no row.
    ASSERT_EQ(rowCount(), 2);
    const std::array<const std::vector<std::uint8_t>*, 2> certs = { &rsa, &sm2 };
    auto entry = key->keyPairs().begin();
    // `entry` walks the key's pairs in step with the rows, and each row's item data must be that
    // pair's object. After the loop it has moved on to the third pair, the bare one.
    for (int row = 0; row < 2; ++row, ++entry) {
        SCOPED_TRACE(row);
        const auto& cert = *certs[row];
        CertAttributeValue issuer, from, to;
        certificateAttribute(cert.data(), cert.size(), CertAttribute::IssuerName, issuer);
        certificateAttribute(cert.data(), cert.size(), CertAttribute::NotBefore, from);
        certificateAttribute(cert.data(), cert.size(), CertAttribute::NotAfter, to);
        EXPECT_EQ(cell(row, 0), subjectOf(cert));
        EXPECT_EQ(cell(row, 1), issuer.text);
        EXPECT_EQ(cell(row, 2), formatLocalTime(from.time));
        EXPECT_EQ(cell(row, 3), formatLocalTime(to.time));
        LVITEMW line {};
        line.mask = LVIF_PARAM;
        line.iItem = row;
        ListView_GetItem(rows(), &line);
        EXPECT_EQ(line.lParam, reinterpret_cast<LPARAM>(entry->second.get()));
    }
    EXPECT_FALSE(entry->second->certificatePresent()) << "the bare pair is listed last";
    for (const int id : kEntryButtons)
        EXPECT_TRUE(IsWindowEnabled(page.item(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(page.item(IDC_CERT_CLEANUP)));
    // Clean-up is enabled but not shown while the key has a bare pair next to listed certificates.
    EXPECT_FALSE(IsWindowVisible(page.item(IDC_CERT_CLEANUP)));

    // The selected row survives a refill.
    selectRow(1);
    page.setLanguage(kEnglish, true);
    EXPECT_EQ(ListView_GetNextItem(rows(), -1, LVNI_SELECTED), 1);
}

TEST_F(CertificatePageTest, RegistrationLinksTheCertificateToItsKeyPair)
{
    plug(false);
    open(page, listKey(kSlot));
    struct Case {
        int row;
        const wchar_t* store;
        DWORD keySpec;
    };
    // The RSA row registers into "MY" with key spec 1 and the SM2 row into the SM2 store with key
    // spec 2. Both must link to container "PLW-A" under the device's reader path.
    for (const Case& c : { Case { 0, L"MY", 1 }, Case { 1, L"PLWBankSM2", 2 } }) {
        SCOPED_TRACE(c.row);
        selectRow(c.row);
        run(IDC_CERT_REGISTER, {});
        const auto links = linksIn(c.store, device);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].container, "\\\\.\\Korvanet " + device + "\\PLW-A");
        EXPECT_EQ(links[0].keySpec, c.keySpec);
        auto shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].at("caption"), "Register certificate");
        EXPECT_EQ(shown[0].at("text"), "Register certificate succeeded");

        // Unregistering must remove the link and keep the row selected.
        run(IDC_CERT_UNREGISTER, {});
        EXPECT_TRUE(linksIn(c.store, device).empty());
        shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].at("text"), "Unregister certificate succeeded");
        EXPECT_EQ(ListView_GetNextItem(rows(), -1, LVNI_SELECTED), c.row);
    }
}

// Deletion asks the user first (PIN pad library), then the provider asks for the PIN.
TEST_F(CertificatePageTest, DeletionFollowsTheAnswers)
{
    struct Case {
        std::vector<std::string> answers;
        const char* outcome; // null: nothing after the confirmation
        bool deleted;
    };
    const Case cases[] = {
        { { "decline" }, nullptr, false },
        { { "confirm", "pin 52525252" }, "Delete certificate succeeded", true },
        { { "confirm", "cancel" }, nullptr, false },
        { { "confirm", "pin 00000000" }, "Delete certificate failed", false },
    };
    plug(false);
    // The page is created with no key; each case then plugs the key afresh, so a certificate
    // deleted by an earlier case is back, and refills the list before selecting the RSA row.
    open(page, TokenItemRef());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front() + " " + c.answers.back());
        plug(false);
        page.setKey(listKey(kSlot));
        page.setLanguage(kEnglish, true);
        selectRow(0);
        run(IDC_CERT_DELETE, c.answers);

        const auto shown = messages();
        // Only the outcomes "succeeded" and "failed" add a second message. Declining the
        // confirmation or cancelling the PIN leaves the confirmation as the only one.
        ASSERT_EQ(shown.size(), c.outcome ? 2u : 1u);
        EXPECT_EQ(shown[0].at("caption"), "Delete certificate");
        EXPECT_EQ(shown[0].at("confirm"), "1");
        // The confirmation must quote the certificate's subject name.
        EXPECT_NE(
            shown[0].at("text").find('"' + vkey::narrow(subjectOf(rsa)) + '"'), std::string::npos)
            << shown[0].at("text");
        if (c.outcome) {
            EXPECT_EQ(shown[1].at("text"), c.outcome);
        }
        // One PIN prompt per answer after the first: none when declined, one otherwise.
        EXPECT_EQ(shownOf(keys, "csp-pin").size(), c.answers.size() - 1);
        EXPECT_EQ(rowCount(), c.deleted ? 1 : 2);
        EXPECT_EQ(keys.read(kSlot).containers[0].exchange.certificate.empty(), c.deleted);
        // Every queued answer must be used, so none is left to leak into the next case.
        EXPECT_TRUE(keys.remainingAnswers().empty());
    }
}

// A pair whose certificate could not be read when the list was built is offered for
// clean-up; a successful clean-up tells the device-monitoring service, when it runs.
TEST_F(CertificatePageTest, CleanUpDeletesThePairsCertificateAndSignalsTheService)
{
    for (const bool serviceRuns : { true, false }) {
        SCOPED_TRACE(serviceRuns);
        plug(false);
        // The fault applies only while listKey builds the list, so the certificate cannot be read
        // there. Clearing it afterwards lets the clean-up's own calls succeed.
        keys.setFaults("CPGetKeyParam 0x8010002C\n");
        const TokenItemRef key = listKey(kSlot);
        keys.setFaults("");
        CCertificate cleaning;
        open(cleaning, key);
        EXPECT_EQ(ListView_GetItemCount(cleaning.item(IDC_CERT_LIST)), 0);
        EXPECT_TRUE(IsWindowEnabled(cleaning.item(IDC_CERT_CLEANUP)));
        for (const int id : kEntryButtons)
            EXPECT_FALSE(IsWindowEnabled(cleaning.item(id))) << id;

        // A manual-reset, unsignalled event under the service's name stands in for a running
        // service. With no service, the handle is null and nothing is waited on.
        const unique_handle event(
            serviceRuns ? CreateEventW(nullptr, TRUE, FALSE, kServiceEventName) : nullptr);
        keys.clearLogs();
        keys.queueAnswers({ "pin 52525252" });
        test::click(cleaning.hwnd(), IDC_CERT_CLEANUP);
        if (serviceRuns) {
            // A zero timeout requires the event to be signalled by the time the click returns.
            EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
        }
        const auto shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].at("caption"), "Clean up U-shield");
        EXPECT_EQ(shown[0].at("text"), "Clean up U-shield succeeded");
        const auto after = keys.read(kSlot);
        // Clean-up removes the certificate of the first pair only, and the signature pair keeps
        // its SM2 certificate.
        EXPECT_TRUE(after.containers[0].exchange.certificate.empty());
        EXPECT_FALSE(after.containers[0].signature.certificate.empty())
            << "only the first bare pair";
    }
}

TEST_F(CertificatePageTest, WithoutThePinPadLibraryNothingIsDeleted)
{
    plug(false);
    CCertificate alone(L"Z7Pinpad_Missing.dll");
    open(alone, listKey(kSlot));
    ASSERT_EQ(ListView_GetItemCount(alone.item(IDC_CERT_LIST)), 2);
    // The row is selected directly, without clearing first, since the page starts with no
    // selection.
    ListView_SetItemState(alone.item(IDC_CERT_LIST), 0, LVIS_SELECTED, LVIS_SELECTED);
    keys.queueAnswers({ "confirm", "pin 52525252" });
    test::click(alone.hwnd(), IDC_CERT_DELETE);
    // Both answers remain, so neither the confirmation nor the PIN prompt was reached.
    EXPECT_EQ(keys.remainingAnswers().size(), 2u);
    EXPECT_FALSE(keys.read(kSlot).containers[0].exchange.certificate.empty());
    EXPECT_EQ(ListView_GetItemCount(alone.item(IDC_CERT_LIST)), 2);
}

TEST_F(CertificatePageTest, CertificateWhoseNamesCannotBeReadKeepsThePageWorking)
{
    const auto junk = test::readFixture(L"not-a-cert.bin");
    // A key built by hand with one RSA pair whose certificate bytes are not a certificate,
    // bypassing the virtual key, so the page gets bytes whose names cannot be read.
    auto* item = CSmartObject<CQuillTokenItem>::create(kSlot);
    item->addKeyPair(std::make_unique<CQuillCertItem>(
        "PLW-X", 1, junk.data(), static_cast<std::uint16_t>(junk.size()), true, kAlgorithmRsa));
    const TokenItemRef key(item);
    item->Release();

    open(page, key);
    ASSERT_EQ(rowCount(), 1);
    // Every column of an unreadable certificate is left empty rather than stopping the page from
    // filling.
    for (int column = 0; column < 4; ++column)
        EXPECT_TRUE(cell(0, column).empty()) << column;
    selectRow(0);
    run(IDC_CERT_REGISTER, {});
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].at("text"), "Register certificate failed");
}

} // namespace
