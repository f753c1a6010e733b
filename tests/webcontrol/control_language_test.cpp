// The control's user-interface language and where its texts come from.
#include "control_language.h"
#include "language_file.h"
#include "product_settings.h"

#include <gtest/gtest.h>

using namespace z7;
using test::writeIni;

// Language files are looked up as langs\<id>.ini under the install path from the product settings;
// ids follow the indexes set by a key.
TEST(ControlLanguage, TextsComeFromTheFileOfTheLanguageTheKeySet)
{
    test::TempFolder installation { L"z7web-" };
    test::SavedProductSettings settings;
    // SavedProductSettings puts the old install path back after the test.
    settings.setInstallPath(installation.path());
    const std::wstring langs = installation.path() + L"\\langs\\";
    CreateDirectoryW(langs.c_str(), nullptr);
    writeIni(langs + L"0.ini", L"[TEXT]\r\nOK=zero\r\n");
    writeIni(langs + L"1033.ini", L"[TEXT]\r\nOK=OK\r\n[COMMON_INFO]\r\nCancel=wrong section\r\n");
    writeIni(langs + L"1028.ini", L"[TEXT]\r\nOK=確定\r\n");

    // Before any index is set the id is 0, and texts then come from 0.ini.
    EXPECT_EQ(web::uiLanguageId(), 0) << "no language until a key sets one";
    EXPECT_EQ(web::controlText(L"OK"), L"zero");
    // Index 1 maps to 1033, so 1033.ini now answers.
    web::setUiLanguageFromIndex(1);
    EXPECT_EQ(web::uiLanguageId(), 1033);
    EXPECT_EQ(web::controlText(L"OK"), L"OK");
    EXPECT_EQ(web::controlText(L"Cancel"), L"") << "only section TEXT";
    web::setUiLanguageFromIndex(11);
    EXPECT_EQ(web::uiLanguageId(), 1028) << "an index outside the table";
    EXPECT_EQ(web::controlText(L"OK"), L"確定");
    // Index 7 maps to 1031, which has no file here, so every text is empty.
    web::setUiLanguageFromIndex(7);
    EXPECT_EQ(web::controlText(L"OK"), L"") << "no file for 1031";
}
