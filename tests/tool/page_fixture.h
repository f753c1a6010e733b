// Test support for the tool's pages: each page is created modeless under a plain window
// of the test process, over a key list of virtual keys; the product's registry values
// point the pages at the test's bin folder.
#pragma once

#include "product_settings.h"
#include "token_linked.h"
#include "token_list.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace z7::test {

// The folder of the running test program: the companions, langs\ and res\ are there.
std::wstring binFolder();

// HKLM "InstallPath" and HKCU "LangId" of the product, saved and restored; the
// installation folder is the bin folder unless a test says otherwise.
class ProductSettings : public SavedProductSettings {
public:
    ProductSettings() { setInstallPath(binFolder()); }
};

// A visible top-level window to hold a page.
class ParentWindow {
public:
    ParentWindow();
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;
    HWND get() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};

// A click on button `id` of a page, as the button reports it.
void click(HWND page, int id);

// The visible child of `page` with control id `id` (the templates carry hidden statics
// with the ids of the controls the pages create).
HWND visibleChild(HWND page, int id);

// A window's rectangle in the client coordinates of `page`.
RECT rectIn(HWND page, HWND child);

std::wstring windowText(HWND window);

// shown.log lines of one kind ("message", "info", "indicator", ...), as name=value maps.
using ShownFields = std::map<std::string, std::string>;
std::vector<ShownFields> shownOf(const VirtualKeys& keys, const std::string& kind);

// A text of section "COMMON_INFO" as the PIN pad library gives it, in UTF-8.
std::string padText(std::uint32_t language, const wchar_t* key);

// A stand-in for a public key blob: the tool only needs the key pair to exist.
std::vector<std::uint8_t> publicKeyBlob(std::uint8_t tag);

// The key list over the linked token library (through `token`, which tests may change)
// and the provider module, with the product settings and a parent window.
class PageTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Rebuilds the key list and returns the item of `slot` (empty when not listed).
    tool::TokenItemRef listKey(std::uint32_t slot);

    VirtualKeys keys;
    ProductSettings settings;
    ParentWindow parent;
    TokenFunctions token = tool::linkedToken();
    CspBinding csp;
    tool::CQuillTokenList list { token, csp };
};

} // namespace z7::test
