; A silent installer that calls the plug-in's exports as a case file tells it and
; writes what each call left behind to a result file.
;
; Case file (UTF-16LE, one instruction a line, no byte-order mark):
;   "R <text>"  set $R0          "9 <text>"  set $9
;   "P <text>"  push a text      "C <name>"  call the export <name>
; After each call one result line: $R0, TAB, $9, TAB, the number of stack entries the
; call left, TAB, those entries each in brackets (top first); the stack is then empty.
; The files are named by the environment variables PLW_CASES and PLW_RESULTS.

Unicode true
SilentInstall silent
RequestExecutionLevel user
Name "Plugin_PLW driver"
OutFile "${OUTFILE}"
!addplugindir /x86-unicode "${PLUGIN_DIR}"

Var cases
Var results
Var line
Var op
Var arg
Var tail
Var left
Var leftTexts

!macro Dispatch NAME
    StrCmp $arg "${NAME}" 0 skip_${NAME}
    Plugin_PLW::${NAME}
    Goto called
  skip_${NAME}:
!macroend

Section
    ReadEnvStr $0 PLW_CASES
    ReadEnvStr $1 PLW_RESULTS
    FileOpen $cases $0 r
    FileOpen $results $1 w
  next:
    ClearErrors
    FileReadUTF16LE $cases $line
    IfErrors done
    StrCpy $tail $line 2 -2
    StrCmp $tail "$\r$\n" 0 +2
    StrCpy $line $line -2
    StrCpy $op $line 2
    StrCpy $arg $line "" 2
    StrCmp $op "P " 0 +3
    Push $arg
    Goto next
    StrCmp $op "R " 0 +3
    StrCpy $R0 $arg
    Goto next
    StrCmp $op "9 " 0 +3
    StrCpy $9 $arg
    Goto next
    StrCmp $op "C " 0 next
    !insertmacro Dispatch CheckATLVersion
    !insertmacro Dispatch DeleteRegKey
    !insertmacro Dispatch DeleteRegValue
    !insertmacro Dispatch FFox_AddP11Name
    !insertmacro Dispatch FFox_AddRootCert
    !insertmacro Dispatch FFox_CopyJSToPref
    !insertmacro Dispatch FFox_CopyPref_ToJS
    !insertmacro Dispatch FFox_DelJSFilePref
    !insertmacro Dispatch FFox_PrefPath
    !insertmacro Dispatch FFox_RegPlugin
    !insertmacro Dispatch FFox_UnRegPlugin
    !insertmacro Dispatch FindProc
    !insertmacro Dispatch FindProc_firefox
    !insertmacro Dispatch GetDllOwnerProcName
    !insertmacro Dispatch GetSysVersion
    !insertmacro Dispatch IsSupport64
    !insertmacro Dispatch MicroAddTrustSite
    !insertmacro Dispatch ModifyFileData
    !insertmacro Dispatch ModifyHostFile
    !insertmacro Dispatch RWCreate
    !insertmacro Dispatch ReadRegBin
    !insertmacro Dispatch ReadRegDWORD
    !insertmacro Dispatch ReadRegStr
    !insertmacro Dispatch WriteRegBin
    !insertmacro Dispatch WriteRegDWORD
    !insertmacro Dispatch WriteRegStr
    FileWriteUTF16LE $results "unknown export $arg$\r$\n"
    Goto next
  called:
    StrCpy $left 0
    StrCpy $leftTexts ""
  drain:
    ClearErrors
    Pop $0
    IfErrors drained
    IntOp $left $left + 1
    StrCpy $leftTexts "$leftTexts[$0]"
    Goto drain
  drained:
    FileWriteUTF16LE $results "$R0$\t$9$\t$left$\t$leftTexts$\r$\n"
    Goto next
  done:
    FileClose $cases
    FileClose $results
SectionEnd
