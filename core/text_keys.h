// Every text key the suite reads from the language files, by section. The programs use
// these names; a test holds the shipped language files against the lists.
#pragma once

#include <array>

namespace z7::text_key {

// Section "COMMON_INFO": the key management tool.
inline constexpr const wchar_t kUShieldTab[] = L"STR_ID_U_SHIELD";
// Each constant is an inline array of wchar_t, so there is one definition shared by every file
// that includes this header, and it decays to a pointer when placed in the lists below. The lookup
// matches the key text, not the constant's name.
inline constexpr const wchar_t kCertificateTab[] = L"STR_ID_CERTIFICATE";
inline constexpr const wchar_t kAboutTab[] = L"STR_ID_ABOUT";
inline constexpr const wchar_t kUrlName[] = L"STR_ID_URL_NAME";
inline constexpr const wchar_t kUrl[] = L"STR_ID_URL";
inline constexpr const wchar_t kHelp[] = L"STR_ID_HELP";
inline constexpr const wchar_t kSuccess[] = L"STR_ID_SUCCESS";
inline constexpr const wchar_t kFail[] = L"STR_ID_FAIL";
inline constexpr const wchar_t kVerifyPin[] = L"STR_ID_VERIFYPIN";
inline constexpr const wchar_t kChangePin[] = L"STR_ID_CHANGEPIN";
inline constexpr const wchar_t kChangeLabel[] = L"STR_ID_CHANGELABEL";
inline constexpr const wchar_t kBotHid[] = L"STR_ID_BOT_HID";
// The key text is kept exactly as the shipped language files spell it, even where it departs from
// the constant's name; changing it here alone would make it differ from the files.
inline constexpr const wchar_t kDefaultPin[] = L"STR_ID_DEAULT_PIN";
inline constexpr const wchar_t kDefaultPinIsInvalid[] = L"STR_ID_DEAULT_PIN_IS_INVALID";
inline constexpr const wchar_t kListOwner[] = L"STR_ID_CLIST_OWNER";
inline constexpr const wchar_t kListIssuer[] = L"STR_ID_CLIST_ISSUE";
inline constexpr const wchar_t kListStart[] = L"STR_ID_CLIST_STARTTIME";
inline constexpr const wchar_t kListEnd[] = L"STR_ID_CLIST_ENDTIME";
inline constexpr const wchar_t kRegister[] = L"STR_ID_C_REG";
inline constexpr const wchar_t kUnregister[] = L"STR_ID_C_UNREG";
inline constexpr const wchar_t kDeleteCertificate[] = L"STR_ID_C_DELCERT";
inline constexpr const wchar_t kCleanUp[] = L"STR_ID_C_DEL_CORKEY";
inline constexpr const wchar_t kDeleteWarning[] = L"STR_ID_C_DELCERT_WARNING";
inline constexpr const wchar_t kVersion[] = L"STR_ID_A_VERSION";
inline constexpr const wchar_t kCopyright[] = L"STR_ID_A_COPYRITHT";

// Deduced as std::array<const wchar_t*, 25>, holding every COMMON_INFO constant above in
// declaration order. A new key must be added both as a constant and here, or the check against the
// language files will not cover it.
inline constexpr std::array kToolTexts = { kUShieldTab, kCertificateTab, kAboutTab, kUrlName, kUrl,
    kHelp, kSuccess, kFail, kVerifyPin, kChangePin, kChangeLabel, kBotHid, kDefaultPin,
    kDefaultPinIsInvalid, kListOwner, kListIssuer, kListStart, kListEnd, kRegister, kUnregister,
    kDeleteCertificate, kCleanUp, kDeleteWarning, kVersion, kCopyright };

// Dialog sections of the tool, applied by control id ("CAPTION": the window's title).
inline constexpr const wchar_t kMainDialog[] = L"IDD_QUILLTOOLS_DIALOG";
inline constexpr const wchar_t kSettingsDialog[] = L"IDD_DIALOG_USHIELD";
inline constexpr const wchar_t kCertificateDialog[] = L"IDD_DIALOG_CERTIFICATE";

// One row per dialog section: the section name and up to six key names. The width of six is set by
// the largest section, the settings dialog, so slots after the last key are null and a loop over
// keys has to skip or stop at them.
struct DialogSection {
    const wchar_t* section;
    std::array<const wchar_t*, 6> keys; // null where a section has fewer keys
};
// Apart from "CAPTION", the keys are control ids written as decimal text. The main and certificate
// dialogs each fill five of the six slots.
inline constexpr std::array kToolDialogs = {
    DialogSection { kMainDialog, { L"CAPTION", L"1004", L"1005", L"2", L"1039", nullptr } },
    DialogSection { kSettingsDialog, { L"1037", L"1006", L"1007", L"1008", L"1012", L"1011" } },
    DialogSection { kCertificateDialog, { L"1026", L"1027", L"1028", L"1031", L"1033", nullptr } },
};

// Section "TEXT": the web control's information dialog and on-screen keyboard.
inline constexpr const wchar_t kOk[] = L"OK";
inline constexpr const wchar_t kCancel[] = L"Cancel";
inline constexpr const wchar_t kPinRemainTimes[] = L"PinRemainTimes";
inline constexpr const wchar_t kPinBlocked[] = L"PinBlocked";
inline constexpr const wchar_t kPadPin[] = L"PAD_PIN1";
inline constexpr const wchar_t kPadStrength[] = L"PAD_PIN_STRENTH";
inline constexpr const wchar_t kPadStrong[] = L"PAD_PIN_STRONG";
inline constexpr const wchar_t kPadMedium[] = L"PAD_PIN_MEDIUM";
inline constexpr const wchar_t kPadWeak[] = L"PAD_PIN_WEAK";
inline constexpr const wchar_t kPadCheckPin[] = L"PAD_USE_TYPE_CHECKPIN";
inline constexpr const wchar_t kPadChangePin[] = L"PAD_USE_TYPE_CHANGEPIN";
inline constexpr const wchar_t kPadInitDevice[] = L"PAD_USE_TYPE_INITDEV";
inline constexpr const wchar_t kPadCaption[] = L"PAD_SIMU_CAPTION";
inline constexpr const wchar_t kPadCaps[] = L"PAD_CAPS";
inline constexpr const wchar_t kPadLowercase[] = L"PAD_LOWERCASE";

// Deduced as std::array<const wchar_t*, 44>: the 15 named constants above, then 29 keys given only
// as literals, which a program cannot name through this header.
inline constexpr std::array kWebTexts = { kOk, kCancel, kPinRemainTimes, kPinBlocked, kPadPin,
    kPadStrength, kPadStrong, kPadMedium, kPadWeak, kPadCheckPin, kPadChangePin, kPadInitDevice,
    kPadCaption, kPadCaps, kPadLowercase, L"PAD_SPACE", L"PAD_ENTER", L"PAD_CANCEL", L"PAD_BACK",
    L"PAD_CLEAR", L"PAD_PLSPRESS", L"PAD_READY", L"PAD_VOICE_F0", L"PAD_VOICE_F1", L"PAD_VOICE_F2",
    L"PAD_VOICE_F3", L"PAD_VOICE_F4", L"PAD_DISPLAY_F0", L"PAD_DISPLAY_F1", L"PAD_DISPLAY_F2",
    L"PAD_DISPLAY_F3", L"PAD_DISPLAY_F4", L"PAD_FINGER_F0", L"PAD_FINGER_F1", L"PAD_FINGER_F2",
    L"PAD_FINGER_F3", L"PAD_FINGER_F4", L"DISP_INVALID_PIN_INPUT", L"DISP_INVALID_OLD_PIN_INPUT",
    L"DISP_INVALID_NEW_PIN1_INPUT", L"DISP_INVALID_NEW_PIN2_INPUT",
    L"DISP_INVALID_NEW_PIN_DIF_INPUT", L"DISP_INVALID_OLD_NEW_PIN_SAME",
    L"DISP_NEW_PIN_INPUT_DEFAULT" };

} // namespace z7::text_key
