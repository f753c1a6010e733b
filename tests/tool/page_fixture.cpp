/*
 * Helpers shared by the page tests: they find the bin folder, hold a visible parent window, send
 * button clicks the way a button reports them, find visible children, and convert rectangles into
 * page coordinates. They also split the virtual keys' shown lines into name=value maps and fetch
 * pad texts. PageTest checks after every test that the busy flag was cleared, and its listKey
 * rebuilds the key list before looking a slot up.
 */
#include "page_fixture.h"

#include "busy_flag.h"
#include "ui_language.h"

namespace z7::test {

std::wstring binFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The length GetModuleFileNameW returns sizes the string; everything from the last backslash
    // on is then cut off.
    std::wstring file(path, n);
    return file.substr(0, file.find_last_of(L'\\'));
}

ParentWindow::ParentWindow()
{
    hwnd_ = CreateWindowExW(0, L"STATIC", L"pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800,
        500, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

ParentWindow::~ParentWindow()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void click(HWND page, int id)
{
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

HWND visibleChild(HWND page, int id)
{
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgCtrlID(child) == id && IsWindowVisible(child))
            return child;
    return nullptr;
}

RECT rectIn(HWND page, HWND child)
{
    RECT rect {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::wstring windowText(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::vector<ShownFields> shownOf(const VirtualKeys& keys, const std::string& kind)
{
    std::vector<ShownFields> found;
    for (const std::string& line : keys.shown()) {
        // The kind runs up to the first tab; a line with no tab is all kind and has no fields.
        std::size_t at = line.find('\t');
        if (line.substr(0, at) != kind)
            continue;
        ShownFields fields;
        while (at != std::string::npos) {
            const std::size_t next = line.find('\t', at + 1);
            const std::string field
                = line.substr(at + 1, next == std::string::npos ? next : next - at - 1);
            const std::size_t equals = field.find('=');
            // A field without '=' maps to an empty value, and a repeated name keeps its last
            // value. "info\tname=A\tflag" gives {name: "A", flag: ""}.
            fields[field.substr(0, equals)]
                = equals == std::string::npos ? "" : field.substr(equals + 1);
            at = next;
        }
        found.push_back(fields);
    }
    return found;
}

std::string padText(std::uint32_t language, const wchar_t* key)
{
    PadTextBinding texts;
    texts.setLanguage(language, kPadLanguageId);
    return vkey::narrow(texts.text(kToolTextSection, key));
}

std::vector<std::uint8_t> publicKeyBlob(std::uint8_t tag)
{
    return { 0x06, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00, tag };
}

void PageTest::TearDown()
{
    EXPECT_FALSE(tool::busyFlag()) << "an operation left the busy flag set";
}

tool::TokenItemRef PageTest::listKey(std::uint32_t slot)
{
    // The rebuild picks up keys plugged or pulled since the last call; an empty reference means
    // the slot is not listed.
    list.rebuild();
    for (const auto& item : list.items())
        if (item->slot() == slot)
            return item;
    return {};
}

} // namespace z7::test
