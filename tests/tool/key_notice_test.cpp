// Keys that arrive or leave while a page operation has a dialog up. The scripted PIN pad
// and provider pull and plug keys while their prompts stand (answers "pull key N",
// "plug key N [file]") and hand the device monitor's notice to the main dialog before
// they answer, as a real dialog's message loop would.
#include "busy_flag.h"
#include "cert_store.h"
#include "child_process.h"
#include "key_action.h"
#include "main_dialog.h"
#include "product_settings.h"
#include "resource.h"
#include "vkey_fixture.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace z7;
using tool::CQuillToolsDlg;

namespace {

constexpr char kFirst[] = "PLW0000000000001";
constexpr char kSecond[] = "PLW0000000000002";
constexpr char kSpare[] = "PLW0000000000003";

void click(HWND page, int id)
{
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

std::wstring subjectOf(const std::vector<std::uint8_t>& cert)
{
    CertAttributeValue value;
    certificateAttribute(cert.data(), cert.size(), CertAttribute::SubjectName, value);
    return value.text;
}

class KeyNotices : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls { sizeof controls, ICC_WIN95_CLASSES };
        InitCommonControlsEx(&controls);
    }
    void SetUp() override
    {
        settings.setInstallPath(test::binFolder());
        settings.setUserLanguage(1033);
    }
    void TearDown() override
    {
        EXPECT_FALSE(tool::busyFlag()) << "an operation left the busy flag set";
        tool::busyFlag() = false;
    }

    // A key with factory PIN; with an RSA certificate on the exchange pair and an SM2
    // certificate on the signature pair of one container when asked.
    vkey::VirtualKey makeKey(const std::string& serial, bool withCertificates = false) const
    {
        auto key = test::VirtualKeys::makeKey(serial, "QT" + serial.substr(serial.size() - 6));
        if (withCertificates)
            key.containers.push_back({ "PLW-A", { blob(1), rsa }, { blob(2), sm2 } });
        return key;
    }
    static std::vector<std::uint8_t> blob(std::uint8_t tag)
    {
        return { 0x06, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00, tag };
    }
    // The key a "plug key N spare.key" action puts in.
    void keepSpare(const vkey::VirtualKey& key)
    {
        keys.writeRaw(L"spare.key", vkey::formatKeyFile(key));
    }
    // The key a "pull key N" action took out of slot N.
    vkey::VirtualKey pulled(std::uint32_t slot) const
    {
        const auto bytes = vkey::readFileBytes(
            keys.folder() + L"\\" + vkey::widen(vkey::pulledKeyFile(slot)));
        const auto key = bytes ? vkey::parseKeyFile(*bytes) : std::nullopt;
        EXPECT_TRUE(key) << "no key pulled from slot " << slot;
        return key ? *key : vkey::VirtualKey {};
    }

    void open()
    {
        dialog = std::make_unique<CQuillToolsDlg>();
        ASSERT_TRUE(dialog->create(nullptr, IDD_QUILLTOOLS_DIALOG));
    }
    HWND settingsPage() const { return dialog->settingsPage().hwnd(); }
    HWND certificatePage() const { return dialog->certificatePage().hwnd(); }
    HWND rows() const { return dialog->certificatePage().item(IDC_CERT_LIST); }
    int rowCount() const { return ListView_GetItemCount(rows()); }
    int selectedRow() const { return ListView_GetNextItem(rows(), -1, LVNI_SELECTED); }
    std::wstring subjectInRow(int row) const
    {
        wchar_t text[256] = {};
        ListView_GetItemText(rows(), row, 0, text, 256);
        return text;
    }
    void selectRow(int row)
    {
        ListView_SetItemState(
            rows(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    void choose(int selectorId, int position)
    {
        HWND selector = GetDlgItem(dialog->hwnd(), selectorId);
        SendMessageW(selector, CB_SETCURSEL, position, 0);
        SendMessageW(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(selectorId, CBN_SELCHANGE),
            reinterpret_cast<LPARAM>(selector));
    }
    void arrival(std::uint32_t slot, const vkey::VirtualKey& key)
    {
        keys.plug(slot, key);
        SendMessageW(dialog->hwnd(), tool::keyNoticeMessage(), tool::kKeyArrived,
            tool::kDeviceChangeNotice);
    }
    void run(HWND page, int button, const std::vector<std::string>& answers)
    {
        keys.clearLogs();
        keys.queueAnswers(answers);
        click(page, button);
    }
    // The messages the PIN pad showed (scripted), by caption.
    std::vector<std::string> messageCaptions() const
    {
        std::vector<std::string> captions;
        for (const std::string& line : keys.shown()) {
            if (line.rfind("message\tcaption=", 0) == 0)
                captions.push_back(line.substr(16, line.find('\t', 16) - 16));
        }
        return captions;
    }
    std::wstring selectedSerial() const
    {
        return dialog->selectedKey() ? dialog->selectedKey()->keyText() : L"(none)";
    }

    test::VirtualKeys keys;
    test::SavedProductSettings settings;
    std::unique_ptr<CQuillToolsDlg> dialog;
    std::vector<std::uint8_t> rsa = test::readFixture(L"rsa2048.der");
    std::vector<std::uint8_t> sm2 = test::readFixture(L"sm2.der");
};

// The key leaves while the deletion asks: the deletion ends there, whether the page is
// left without key and key list or was handed another key, whose certificates the
// rebuild read through the provider while its PIN prompt stood.
TEST_F(KeyNotices, KeyLeavingDuringADeletionEndsIt)
{
    struct Case {
        const char* name;
        bool secondKey; // a second key, with the same certificates, in slot 2
        std::vector<std::string> answers;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        { "last key, confirmation", false, { "pull key 1", "confirm", "pin 52525252" },
            { "pin 52525252" } },
        { "last key, provider's PIN prompt", false, { "confirm", "pull key 1", "pin 52525252" },
            {} },
        { "another key stays, provider's PIN prompt", true,
            { "confirm", "pull key 1", "pin 52525252" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys.pull(2);
        keys.plug(1, makeKey(kFirst, true));
        if (c.secondKey)
            keys.plug(2, makeKey(kSecond, true));
        open();
        ASSERT_EQ(rowCount(), 2);
        selectRow(0);
        run(certificatePage(), IDC_CERT_DELETE, c.answers);

        EXPECT_EQ(selectedSerial(), c.secondKey ? vkey::widen(kSecond) : L"(none)");
        EXPECT_EQ(rowCount(), c.secondKey ? 2 : 0);
        EXPECT_EQ(keys.remainingAnswers(), c.left);
        EXPECT_EQ(messageCaptions(), std::vector<std::string> { "Delete certificate" })
            << "only the confirmation";
        const auto key = pulled(1);
        ASSERT_EQ(key.containers.size(), 1u);
        EXPECT_EQ(key.containers[0].exchange.certificate, rsa);
        if (c.secondKey) {
            EXPECT_EQ(keys.read(2).containers[0].exchange.certificate, rsa);
        }
        EXPECT_FALSE(tool::busyFlag());
    }
}

// The label goes to the key the user chose, or nowhere: not to a key that took the
// chosen key's place in the selector or in its slot.
TEST_F(KeyNotices, LabelIsWrittenOnlyToTheKeyItWasEditedFor)
{
    struct Case {
        const char* name;
        bool secondKey; // a second key in slot 2
        std::vector<std::string> actions;
        const char* labelledSerial; // null: nothing written
    };
    const Case cases[] = {
        { "the key leaves, another stays", true, { "pull key 1" }, nullptr },
        { "another key takes its slot", false, { "pull key 1", "plug key 1 spare.key" },
            nullptr },
        { "another key arrives", true, { "plug key 3 spare.key" }, kFirst },
        { "another key leaves", true, { "pull key 2" }, kFirst },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t slot : { 1u, 2u, 3u })
            keys.pull(slot);
        keys.plug(1, makeKey(kFirst));
        if (c.secondKey)
            keys.plug(2, makeKey(kSecond));
        keepSpare(makeKey(kSpare));
        open();
        ASSERT_EQ(selectedSerial(), vkey::widen(kFirst));
        auto answers = c.actions;
        answers.push_back("label Other");
        run(settingsPage(), IDC_CHANGE_LABEL, answers);

        EXPECT_TRUE(keys.remainingAnswers().empty());
        std::vector<std::string> labelled;
        for (std::uint32_t slot : vkey::presentSlots()) {
            if (keys.read(slot).label == "Other")
                labelled.push_back(keys.read(slot).serial);
        }
        if (c.labelledSerial) {
            EXPECT_EQ(labelled, std::vector<std::string> { c.labelledSerial });
            EXPECT_EQ(messageCaptions(), std::vector<std::string> { "Rename U-shield" });
        } else {
            EXPECT_TRUE(labelled.empty()) << labelled.front();
            EXPECT_TRUE(messageCaptions().empty());
        }
    }
}

// The factory-PIN notice is up when the verified key leaves and another key, also with
// its factory PIN, stays: the forced change is not run on that other key.
TEST_F(KeyNotices, ForcedPinChangeStaysWithTheVerifiedKey)
{
    keys.plug(1, makeKey(kFirst));
    keys.plug(2, makeKey(kSecond));
    open();
    ASSERT_EQ(selectedSerial(), vkey::widen(kFirst));
    run(settingsPage(), IDC_VERIFY_PIN,
        { "pin 52525252", "pull key 1", "pins 52525252 24681357" });

    EXPECT_EQ(selectedSerial(), vkey::widen(kSecond));
    EXPECT_EQ(keys.read(2).pin, "52525252");
    EXPECT_EQ(pulled(1).pin, "52525252");
    EXPECT_EQ(keys.remainingAnswers(), std::vector<std::string> { "pins 52525252 24681357" });
    EXPECT_EQ(messageCaptions(), std::vector<std::string> { "Factory PIN" })
        << "only the factory-PIN notice";
}

// A deleted certificate is gone from every item of its key that the tool holds: no
// refill lists it again, whether the page keeps its item (language change, an arrival)
// or is handed the key list's item, built before the deletion (choosing the key).
TEST_F(KeyNotices, DeletedCertificateStaysGoneThroughRefills)
{
    keys.plug(1, makeKey(kFirst, true));
    open();
    arrival(2, makeKey(kSecond)); // the list's items are new; the pages keep theirs
    ASSERT_EQ(rowCount(), 2);
    selectRow(0);
    run(certificatePage(), IDC_CERT_DELETE, { "confirm", "pin 52525252" });
    ASSERT_TRUE(keys.read(1).containers[0].exchange.certificate.empty());
    ASSERT_EQ(rowCount(), 1);

    const std::pair<const char*, std::function<void()>> refills[] = {
        { "language change", [&] { choose(IDC_LANGUAGE_SELECTOR, 0); } },
        { "key chosen again", [&] { choose(IDC_KEY_SELECTOR, 0); } },
        { "arrival", [&] { arrival(3, makeKey(kSpare)); } },
        { "language back", [&] { choose(IDC_LANGUAGE_SELECTOR, 1); } },
    };
    for (const auto& [name, refill] : refills) {
        SCOPED_TRACE(name);
        refill();
        ASSERT_EQ(selectedSerial(), vkey::widen(kFirst));
        ASSERT_EQ(rowCount(), 1);
        EXPECT_EQ(subjectInRow(0), subjectOf(sm2));
    }
}

// After a deletion no row is selected, before and after a refill; Delete then does
// nothing, even though another certificate now has the deleted one's place.
TEST_F(KeyNotices, NoRowIsSelectedAfterADeletion)
{
    keys.plug(1, makeKey(kFirst, true));
    open();
    selectRow(0);
    run(certificatePage(), IDC_CERT_DELETE, { "confirm", "pin 52525252" });
    ASSERT_EQ(rowCount(), 1);
    EXPECT_EQ(selectedRow(), -1);
    choose(IDC_LANGUAGE_SELECTOR, 0);
    EXPECT_EQ(selectedRow(), -1);

    run(certificatePage(), IDC_CERT_DELETE, { "confirm", "pin 52525252" });
    EXPECT_EQ(keys.remainingAnswers().size(), 2u);
    EXPECT_TRUE(messageCaptions().empty());
    EXPECT_EQ(keys.read(1).containers[0].signature.certificate, sm2);
    EXPECT_EQ(rowCount(), 1);
}

} // namespace
