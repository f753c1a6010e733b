; The steps of the setup program and of its uninstaller. Functions both need are made
; twice from one macro, as the installer's "un." rules want.

; The virtual U-shield's files: the 32-bit stand-ins beside the tool, the 64-bit ones in
; a folder of their own.
!macro Z7_COMPANION_FILES DO
    !insertmacro ${DO} "${BIN32}" "Z7Token_PLW.dll" "$INSTDIR"
    !insertmacro ${DO} "${BIN32}" "Z7CSP_PLW.dll" "$INSTDIR"
    !insertmacro ${DO} "${BIN32}" "Z7Pinpad_PLW.dll" "$INSTDIR"
    !insertmacro ${DO} "${BIN32}" "Z7Svr_PLW.exe" "$INSTDIR"
    !insertmacro ${DO} "${BIN32}" "Z7Update_PLW.exe" "$INSTDIR"
    !insertmacro ${DO} "${BIN32}" "z7vkey.exe" "$INSTDIR"
    !insertmacro ${DO} "${BIN64}" "Z7Token_PLW.dll" "$companions64"
    !insertmacro ${DO} "${BIN64}" "Z7CSP_PLW.dll" "$companions64"
    !insertmacro ${DO} "${BIN64}" "Z7Pinpad_PLW.dll" "$companions64"
!macroend

; == Folders

!macro FIND_FOLDERS UN
Function ${UN}FindFolders
    StrCpy $programs64 "$PROGRAMFILES64\Korvanet\193Z7_PLW"
    StrCpy $companions64 "$INSTDIR\x64"
FunctionEnd
!macroend
!insertmacro FIND_FOLDERS ""
!insertmacro FIND_FOLDERS "un."

; == Programs that hold files to be replaced or removed

; Closes a running key management tool through its activation window (as "Z7Tool.exe
; kill" does), after telling the user; waits up to ten seconds for it to end.
!macro CLOSE_TOOL UN
Function ${UN}CloseTool
    Plugin_PLW::FindProc "Z7Tool.exe"
    StrCmp $R0 "1" 0 done
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "$(TOOL_RUNNING)" /SD IDOK IDOK close
    SetErrorLevel ${EXIT_STOPPED}
    Quit
  close:
    FindWindow $0 "${TOOL_WINDOW_CLASS}"
    StrCmp $0 0 +2
    SendMessage $0 ${WM_CLOSE} ${TOOL_CLOSE_CODE} 0 /TIMEOUT=5000
    StrCpy $1 0
  wait:
    Sleep 200
    Plugin_PLW::FindProc "Z7Tool.exe"
    StrCmp $R0 "1" 0 done
    IntOp $1 $1 + 1
    IntCmp $1 50 0 wait
    MessageBox MB_OK|MB_ICONSTOP "$(TOOL_STILL_RUNNING)" /SD IDOK
    SetErrorLevel ${EXIT_STOPPED}
    Quit
  done:
!ifdef VIRTUAL_KEY
    ; The virtual U-shield's device monitor ends on request.
    Plugin_PLW::FindProc "Z7Svr_PLW.exe"
    ${If} $R0 == "1"
    ${AndIf} ${FileExists} "$INSTDIR\Z7Svr_PLW.exe"
        ExecWait '"$INSTDIR\Z7Svr_PLW.exe" /stop'
    ${EndIf}
!endif
FunctionEnd
!macroend
!insertmacro CLOSE_TOOL ""
!insertmacro CLOSE_TOOL "un."

; Asks the user to close the programs that hold one of the modules; Cancel stops setup.
; Without a user (/S) nothing is asked: CheckFilesFree stops setup instead.
!macro ASK_OWNERS UN MODULE
    Plugin_PLW::GetDllOwnerProcName "${MODULE}" "$(OWNER_CAPTION)" "$(OWNER_MESSAGE)"
    StrCmp $R0 "CANCEL" 0 +3
    SetErrorLevel ${EXIT_STOPPED}
    Quit
!macroend

!macro CLOSE_MODULE_OWNERS UN
Function ${UN}CloseModuleOwners
    IfSilent done
    !insertmacro ASK_OWNERS "${UN}" "plw_qmxusbkey.dll"
    !insertmacro ASK_OWNERS "${UN}" "plw_qmxmanage.dll"
!ifdef VIRTUAL_KEY
    !insertmacro ASK_OWNERS "${UN}" "Z7Token_PLW.dll"
    !insertmacro ASK_OWNERS "${UN}" "Z7CSP_PLW.dll"
    !insertmacro ASK_OWNERS "${UN}" "Z7Pinpad_PLW.dll"
!endif
  done:
FunctionEnd
!macroend
!insertmacro CLOSE_MODULE_OWNERS ""
!insertmacro CLOSE_MODULE_OWNERS "un."

; Firefox must not run while its profile is prepared: ask to close it (the question comes
; only when the profile still lacks the preference line).
Function CloseFirefox
    IfSilent done
    Plugin_PLW::FFox_PrefPath
    StrCmp $R0 "" done
    Plugin_PLW::FindProc_firefox "${FIREFOX_PREF}" "$(FIREFOX_CAPTION)" "$(FIREFOX_MESSAGE)" ""
    StrCmp $9 "2" 0 done
    SetErrorLevel ${EXIT_STOPPED}
    Quit
  done:
FunctionEnd

; Stops setup before anything is changed when a file to be replaced is still in use
; (a loaded module or a running program cannot be opened for writing).
!macro CHECK_FREE PATH
    StrCpy $0 "${PATH}"
    Call CheckFileFree
!macroend

!macro CheckCompanionFree FOLDER NAME WHERE
    !insertmacro CHECK_FREE "${WHERE}\${NAME}"
!macroend

Function CheckFileFree
    IfFileExists "$0" 0 free
  again:
    ClearErrors
    FileOpen $1 "$0" a
    IfErrors busy
    FileClose $1
    Goto free
  busy:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(FILE_IN_USE)" /SD IDCANCEL IDRETRY again
    DetailPrint "$(CANCELLED)"
    SetErrorLevel ${EXIT_STOPPED}
    Quit
  free:
FunctionEnd

Function CheckFilesFree
    !insertmacro CHECK_FREE "$INSTDIR\Z7Tool.exe"
    !insertmacro CHECK_FREE "$programs64\plw_qmxusbkey.dll"
    !insertmacro CHECK_FREE "$programs64\plw_qmxmanage.dll"
!ifdef VIRTUAL_KEY
    !insertmacro Z7_COMPANION_FILES CheckCompanionFree
!endif
FunctionEnd

; == Files

!macro InstallFile FOLDER NAME
    File "${FOLDER}\${NAME}"
!macroend

!macro InstallLanguageFile NAME
    File "${BIN32}\langs\${NAME}"
!macroend

; Removes $1\$0; a file that is already gone is reported and remembered.
Function un.RemoveFile
    IfFileExists "$1\$0" 0 gone
    Delete "$1\$0"
    Return
  gone:
    StrCpy $2 $0
    StrCpy $0 "$1\$2"
    DetailPrint "$(ALREADY_MISSING)"
    StrCpy $0 $2
    StrCpy $missing 1
FunctionEnd

!macro RemoveListed FOLDER NAME
    StrCpy $0 "${NAME}"
    Call un.RemoveFile
!macroend

!macro RemoveLanguageFile NAME
    StrCpy $0 "${NAME}"
    Call un.RemoveFile
!macroend

; == Settings

; Checks one value in one view with the installer's own registry access.
!macro EXPECT_SETTING VIEW KIND NAME EXPECTED
    SetRegView ${VIEW}
    ReadReg${KIND} $0 HKLM "${PRODUCT_KEY}" "${NAME}"
    SetRegView lastused
    StrCmp $0 "${EXPECTED}" +2
    StrCpy $3 1
!macroend

; The tool (32-bit) reads the installation folder and language in the 32-bit view; the
; web control (64-bit) reads them and the versions in the 64-bit view.
Function WriteSettings
    Plugin_PLW::WriteRegStr /x86 /x64 HKLM "${PRODUCT_KEY}" "InstallPath" "$INSTDIR" go
    Plugin_PLW::WriteRegDWORD /x86 /x64 HKLM "${PRODUCT_KEY}" "LangId" "$LANGUAGE" go
    Plugin_PLW::WriteRegStr /x64 HKLM "${PRODUCT_KEY}" "USBKeyVersion" "${VERSION}" go
    Plugin_PLW::WriteRegStr /x64 HKLM "${PRODUCT_KEY}" "version" "${CSP_VERSION}" go
    StrCpy $3 0
    !insertmacro EXPECT_SETTING 32 Str InstallPath "$INSTDIR"
    !insertmacro EXPECT_SETTING 64 Str InstallPath "$INSTDIR"
    !insertmacro EXPECT_SETTING 32 DWORD LangId "$LANGUAGE"
    !insertmacro EXPECT_SETTING 64 DWORD LangId "$LANGUAGE"
    !insertmacro EXPECT_SETTING 64 Str USBKeyVersion "${VERSION}"
    !insertmacro EXPECT_SETTING 64 Str version "${CSP_VERSION}"
    StrCmp $3 0 done
    MessageBox MB_OK|MB_ICONSTOP "$(SETTINGS_FAILED)" /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Abort
  done:
FunctionEnd

!macro REMOVE_VALUE VIEW NAME
    Plugin_PLW::DeleteRegValue ${VIEW} HKLM "${PRODUCT_KEY}" "${NAME}" go
!macroend

; Removes the values setup wrote; the keys go only when nothing else is left in them
; (another program's values stay).
Function un.RemoveSettings
    !insertmacro REMOVE_VALUE /x86 InstallPath
    !insertmacro REMOVE_VALUE /x64 InstallPath
    !insertmacro REMOVE_VALUE /x86 LangId
    !insertmacro REMOVE_VALUE /x64 LangId
    !insertmacro REMOVE_VALUE /x64 USBKeyVersion
    !insertmacro REMOVE_VALUE /x64 version
    SetRegView 32
    DeleteRegKey /ifempty HKLM "${PRODUCT_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Korvanet"
    SetRegView 64
    DeleteRegKey /ifempty HKLM "${PRODUCT_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Korvanet"
    SetRegView lastused
FunctionEnd

Function WriteUninstallEntry
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "$(PRODUCT_NAME)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Korvanet Corporation"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Z7Tool.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
FunctionEnd

; == COM servers (64-bit: the 64-bit regsvr32, reached through Sysnative)

; Registers the server $0; a failure stops setup with exit code 3.
Function RegisterServer
    DetailPrint "$(REGISTERING)"
    StrCpy $1 "-"
    ClearErrors
    ExecWait '"$WINDIR\Sysnative\regsvr32.exe" /s "$0"' $1
    IfErrors failed
    StrCmp $1 "0" done
  failed:
    DetailPrint "$(REGISTER_FAILED)"
    MessageBox MB_OK|MB_ICONSTOP "$(REGISTER_FAILED)" /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Abort
  done:
FunctionEnd

; Unregisters a server; when its file is already gone, the uninstaller's own copy removes
; the registration, which does not depend on where the file was.
!macro UNREGISTER_SERVER NAME
    ${If} ${FileExists} "$programs64\${NAME}"
        ExecWait '"$WINDIR\Sysnative\regsvr32.exe" /u /s "$programs64\${NAME}"'
    ${Else}
        InitPluginsDir
        SetOutPath "$PLUGINSDIR"
        File "${BIN64}\${NAME}"
        ExecWait '"$WINDIR\Sysnative\regsvr32.exe" /u /s "$PLUGINSDIR\${NAME}"'
        Delete "$PLUGINSDIR\${NAME}"
        SetOutPath "$TEMP"
    ${EndIf}
!macroend

; == Browsers and the hosts file

; Prepares every Firefox profile for the key: the preference line, the key's PKCS#11
; module and the bank's root certificates. A running Firefox (only possible after /S) is
; left alone, since it keeps its profile's databases open.
Function PrepareFirefox
    Plugin_PLW::FFox_PrefPath
    StrCmp $R0 "" done
    Plugin_PLW::FindProc "firefox.exe"
    StrCmp $R0 "1" 0 prepare
    DetailPrint "$(FIREFOX_SKIPPED)"
    Goto done
  prepare:
    Plugin_PLW::FFox_CopyPref_ToJS "${FIREFOX_PREF}"
    Plugin_PLW::FFox_AddP11Name "${P11_MODULE}" "${P11_NAME}"
    Plugin_PLW::FFox_AddRootCert
  done:
FunctionEnd

!define HOSTS_FILE "C:\Windows\System32\drivers\etc\hosts"
!define HOSTS_LINE "127.0.0.1 ${HOSTS_NAME}"

; Adds the hosts line unless the file already has it (the plug-in appends on every call).
Function AddHostsLine
    ClearErrors
    FileOpen $0 "${HOSTS_FILE}" r
    IfErrors add
  next:
    ClearErrors
    FileRead $0 $1
    IfErrors close
    StrCpy $2 $1 2 -2
    StrCmp $2 "$\r$\n" 0 +2
    StrCpy $1 $1 -2
    StrCpy $2 $1 1 -1
    StrCmp $2 "$\n" 0 +2
    StrCpy $1 $1 -1
    StrCmp $1 "${HOSTS_LINE}" 0 next
    FileClose $0
    Return
  close:
    FileClose $0
  add:
    Plugin_PLW::ModifyHostFile
FunctionEnd

Function un.RemoveHostsLine
    Plugin_PLW::ModifyFileData "${HOSTS_FILE}" "$\r$\n${HOSTS_LINE}"
FunctionEnd

!ifdef VIRTUAL_KEY
; == The virtual U-shield (demo and test builds)

!macro InstallCompanion FOLDER NAME WHERE
    SetOutPath "${WHERE}"
    File "${FOLDER}\${NAME}"
!macroend

!macro RemoveCompanion FOLDER NAME WHERE
    StrCpy $1 "${WHERE}"
    StrCpy $0 "${NAME}"
    Call un.RemoveFile
!macroend

!define VKEY_FOLDER "$APPDATA\Korvanet\193Z7_PLW\vkeys"

; The stand-ins: the 32-bit ones beside the tool, the 64-bit ones with their own texts in
; a folder on the system search path (the servers load them by name in any host), all of
; them sharing one key folder open to every user.
Function InstallVirtualKey
    !insertmacro Z7_COMPANION_FILES InstallCompanion
    SetOutPath "$companions64\langs"
    !insertmacro Z7_LANG_FILES InstallLanguageFile
    CreateDirectory "$APPDATA\Korvanet\193Z7_PLW"
    ${IfNot} ${FileExists} "${VKEY_FOLDER}\*.*"
        Plugin_PLW::RWCreate "DIR" "${VKEY_FOLDER}"
    ${EndIf}
    Plugin_PLW::WriteRegStr /x64 HKLM "${VKEY_KEY}" "Folder" "${VKEY_FOLDER}" go
    Call AddCompanionsToPath
FunctionEnd

Function un.RemoveVirtualKey
    !insertmacro Z7_COMPANION_FILES RemoveCompanion
    StrCpy $1 "$companions64\langs"
    !insertmacro Z7_LANG_FILES RemoveLanguageFile
    RMDir "$companions64\langs"
    RMDir "$companions64"
    Plugin_PLW::DeleteRegKey /x64 HKLM "${VKEY_KEY}" go
    Call un.RemoveCompanionsFromPath
    ; The keys a user made stay; an empty key folder goes.
    RMDir "${VKEY_FOLDER}"
    RMDir "$APPDATA\Korvanet\193Z7_PLW"
    RMDir "$APPDATA\Korvanet"
FunctionEnd

; The machine's search path, read and written whole; one longer than the installer's
; strings is left alone rather than cut.
Function AddCompanionsToPath
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    StrLen $1 $0
    IntCmp $1 900 fits fits
    DetailPrint "$(PATH_TOO_LONG)"
    Return
  fits:
    StrCpy $2 ";$0;"
    StrCpy $3 ";$companions64;"
    Push $2
    Push $3
    Call FindText
    Pop $4
    StrCmp $4 "-1" 0 done
    StrCmp $0 "" 0 +3
    StrCpy $0 "$companions64"
    Goto write
    StrCpy $0 "$0;$companions64"
  write:
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  done:
FunctionEnd

Function un.RemoveCompanionsFromPath
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    StrLen $1 $0
    IntCmp $1 900 0 0 done
    ; Every ";<folder>" entry goes, and a leading "<folder>;" or a path of it alone.
    StrCpy $2 ";$0;"
    StrCpy $3 ";$companions64;"
  again:
    Push $2
    Push $3
    Call un.FindText
    Pop $4
    StrCmp $4 "-1" rebuilt
    StrCpy $5 $2 $4
    StrLen $6 $3
    IntOp $6 $6 + $4
    IntOp $6 $6 - 1
    StrCpy $7 $2 "" $6
    StrCpy $2 "$5$7"
    Goto again
  rebuilt:
    StrCpy $2 $2 "" 1
    StrCpy $2 $2 -1
    StrCmp $2 $0 done
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$2"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  done:
FunctionEnd

; Position of a text (top of the stack) in another (below it), without regard to case;
; -1 when it does not occur.
!macro FIND_TEXT UN
Function ${UN}FindText
    Exch $R1 ; the text to find
    Exch
    Exch $R2 ; the text to search
    Push $R3
    Push $R4
    Push $R5
    StrLen $R3 $R1
    StrCpy $R4 0
  loop:
    StrCpy $R5 $R2 $R3 $R4
    StrCmp $R5 "" missing
    StrCmp $R5 $R1 found
    IntOp $R4 $R4 + 1
    Goto loop
  missing:
    StrCpy $R4 -1
  found:
    StrCpy $R1 $R4
    Pop $R5
    Pop $R4
    Pop $R3
    Pop $R2
    Exch $R1
FunctionEnd
!macroend
!insertmacro FIND_TEXT ""
!insertmacro FIND_TEXT "un."
!endif
