; The setup program of the U-shield client suite.
;
; Installs the key management tool with its languages, pictures and manuals into the
; 32-bit program folder, the web key control and the bank management object into the
; 64-bit program folder, registers both servers with the 64-bit regsvr32, leaves the
; settings in both registry views through Plugin_PLW, prepares Firefox and writes an
; uninstaller. Runs silently with /S (exit code 0 on success, 2 when setup stopped
; without changing anything, 3 when a step failed).
;
; Made by install/CMakeLists.txt with these definitions:
;   OUTFILE       the setup program to write
;   PLUGIN_DIR    a folder holding only Plugin_PLW.dll
;   BIN32, BIN64  the bin folders of the 32-bit and the 64-bit build
;   FILES_NSH     the generated list of the language files and manuals
;   VERSION       the suite's four-part version ("USBKeyVersion")
;   CSP_VERSION   the provider's version ("version")
;   BANK_SITE     the bank's site for the trusted-sites zone
;   HOSTS_NAME    the host name the hosts line maps (the plug-in's own setting)
;   VIRTUAL_KEY   defined: also install the virtual U-shield in place of the companions

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include MUI2.nsh
!include WinMessages.nsh
!include "${FILES_NSH}"

!addplugindir /x86-unicode "${PLUGIN_DIR}"

!define PRODUCT_KEY "Software\Korvanet\193Z7_PLW"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvanet 193Z7_PLW"
!define VKEY_KEY "${PRODUCT_KEY}\VirtualKey"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define UNINSTALLER "Uninstall_PLW.exe"
; The running tool's activation window and the code that asks it to close.
!define TOOL_WINDOW_CLASS "6CD25FBC-418B-451a-90A7-CB9CED6DF31F_TLB_KORVANET"
!define TOOL_CLOSE_CODE 0x80000004
; What Firefox gets: a preference line in every profile (use the certificates of the
; Windows stores, where the key's certificates are registered), the key's PKCS#11 module
; (installed into the system folder with the key's drivers) and the bank's roots.
!define FIREFOX_PREF "user_pref($\"security.enterprise_roots.enabled$\", true);"
!define P11_MODULE "Z7P11_PLW.dll"
!define P11_NAME "U-shield PKCS#11"
!define EXIT_STOPPED 2
!define EXIT_FAILED 3

Name "$(PRODUCT_NAME)"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES32\Korvanet\193Z7_PLW"
InstallDirRegKey HKLM "${PRODUCT_KEY}" "InstallPath"
BrandingText "Korvanet Corporation"
UninstallCaption "$(UNINSTALL_CAPTION)"
ShowInstDetails show
ShowUninstDetails show

; The 64-bit program folder and the folder of the 64-bit virtual U-shield.
Var programs64
Var companions64
Var missing ; uninstall: something was already gone

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Z7Tool.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(RUN_TOOL)"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for systems in any other language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!include "lang\en-US.nsh"
!include "lang\zh-CN.nsh"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "U-shield Client"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Korvanet Corporation"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "U-shield Client Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) 2026 Korvanet"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "U盾客户端"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "Korvanet Corporation"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "U盾客户端安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "版权所有 (C) 2026 Korvanet"

!include "setup_steps.nsh"

; == Installation

Function .onInit
    SetShellVarContext all
    Plugin_PLW::IsSupport64
    ${If} $R0 != "1"
        MessageBox MB_OK|MB_ICONSTOP "$(NEEDS_64BIT)" /SD IDOK
        SetErrorLevel ${EXIT_STOPPED}
        Quit
    ${EndIf}
    Call FindFolders
    ; Nothing is changed before every program that holds a file to be replaced is gone.
    Call CloseTool
    Call CloseModuleOwners
    Call CloseFirefox
FunctionEnd

Section "-U-shield Client"
    SetShellVarContext all
    SetOverwrite on
    Call CheckFilesFree

    SetOutPath "$INSTDIR"
    !insertmacro Z7_TOOL_FILES InstallFile
    SetOutPath "$INSTDIR\langs"
    !insertmacro Z7_LANG_FILES InstallLanguageFile
    SetOutPath "$INSTDIR\res"
    File "${BIN32}\res\ToolPLWLogo.bmp"
    File "${BIN64}\res\KeyBoard_UP.bmp"
    File "${BIN64}\res\Keyboard_Sel.bmp"
    SetOutPath "$programs64"
    File "${BIN64}\plw_qmxusbkey.dll"
    File "${BIN64}\plw_qmxmanage.dll"
!ifdef VIRTUAL_KEY
    Call InstallVirtualKey
!endif
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    Call WriteSettings
    StrCpy $0 "$programs64\plw_qmxusbkey.dll"
    Call RegisterServer
    StrCpy $0 "$programs64\plw_qmxmanage.dll"
    Call RegisterServer
    Call PrepareFirefox
    Plugin_PLW::MicroAddTrustSite "${BANK_SITE}"
    Call AddHostsLine
    Call WriteUninstallEntry

    CreateDirectory "$SMPROGRAMS\$(PRODUCT_NAME)"
    CreateShortCut "$SMPROGRAMS\$(PRODUCT_NAME)\$(SHORTCUT_TOOL).lnk" "$INSTDIR\Z7Tool.exe"
    CreateShortCut "$SMPROGRAMS\$(PRODUCT_NAME)\$(SHORTCUT_UNINSTALL).lnk" "$INSTDIR\${UNINSTALLER}"
SectionEnd

; == Removal

Function un.onInit
    SetShellVarContext all
    Call un.FindFolders
    Call un.CloseTool
    Call un.CloseModuleOwners
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    StrCpy $missing 0
    !insertmacro UNREGISTER_SERVER "plw_qmxusbkey.dll"
    !insertmacro UNREGISTER_SERVER "plw_qmxmanage.dll"

    StrCpy $1 "$programs64"
    StrCpy $0 "plw_qmxusbkey.dll"
    Call un.RemoveFile
    StrCpy $0 "plw_qmxmanage.dll"
    Call un.RemoveFile
    RMDir "$programs64"
    RMDir "$programs64\.."

!ifdef VIRTUAL_KEY
    Call un.RemoveVirtualKey
!endif
    StrCpy $1 "$INSTDIR"
    !insertmacro Z7_TOOL_FILES RemoveListed
    StrCpy $1 "$INSTDIR\langs"
    !insertmacro Z7_LANG_FILES RemoveLanguageFile
    RMDir "$INSTDIR\langs"
    StrCpy $1 "$INSTDIR\res"
    StrCpy $0 "ToolPLWLogo.bmp"
    Call un.RemoveFile
    StrCpy $0 "KeyBoard_UP.bmp"
    Call un.RemoveFile
    StrCpy $0 "Keyboard_Sel.bmp"
    Call un.RemoveFile
    RMDir "$INSTDIR\res"

    Call un.RemoveSettings
    Call un.RemoveHostsLine
    Delete "$SMPROGRAMS\$(PRODUCT_NAME)\$(SHORTCUT_TOOL).lnk"
    Delete "$SMPROGRAMS\$(PRODUCT_NAME)\$(SHORTCUT_UNINSTALL).lnk"
    RMDir "$SMPROGRAMS\$(PRODUCT_NAME)"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    Delete "$INSTDIR\${UNINSTALLER}"
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"
    RMDir "$INSTDIR\.."

    ${If} $missing = 1
        MessageBox MB_OK|MB_ICONINFORMATION "$(SOME_MISSING)" /SD IDOK
    ${Else}
        MessageBox MB_OK|MB_ICONINFORMATION "$(UNINSTALL_DONE)" /SD IDOK
    ${EndIf}
SectionEnd
