' Drives the web key control from VBScript, with the operations of control.js. A raised
' error prints "<Member>!<number>|<description>|<source>". The script ends with exit
' code 100 once every operation ran (0: the run broke off).
Option Explicit
Dim control, i

Sub Run(operation)
    Dim colon, name, argument, result
    colon = InStr(operation, ":")
    If colon = 0 Then
        name = operation
    Else
        name = Left(operation, colon - 1)
        argument = Mid(operation, colon + 1)
    End If
    On Error Resume Next
    Err.Clear
    Select Case name
        Case "new"
            Set control = CreateObject(argument)
            result = "ok"
        Case "LastError"
            result = control.LastError
        Case "GetMediaID"
            result = control.GetMediaID()
        Case "GetVersion"
            result = control.GetVersion()
        Case "GetCSPInfo"
            result = control.GetCSPInfo(argument)
        Case "GetLanguageList"
            result = control.GetLanguageList()
        Case "GetCharsetList"
            result = control.GetCharsetList()
        Case "SetLanguage"
            result = control.SetLanguage(argument)
        Case "SetWarningMsg"
            result = control.SetWarningMsg(argument)
        Case "RegisterCert"
            result = control.RegisterCert()
        Case "UnRegisterCert"
            result = control.UnRegisterCert()
        Case Else
            result = "unknown operation"
    End Select
    If Err.Number <> 0 Then
        WScript.Echo name & "!" & Err.Number & "|" & Err.Description & "|" & Err.Source
    Else
        WScript.Echo name & "=" & result
    End If
    On Error GoTo 0
End Sub

For i = 0 To WScript.Arguments.Count - 1
    Run WScript.Arguments(i)
Next
WScript.Quit 100
