' Drives the Morvane MF Video Callback Transform from a script through its
' automation interface. Register the DLL first (regsvr32 /s QxFVCallback.dll),
' then run: cscript //nologo automation.vbs
' The script checks every step itself and ends with exit code 1 at the first
' that fails: Wine's cscript prints nothing and exits with 0 on an uncaught
' script error, so a silent run proves nothing.
Option Explicit
On Error Resume Next

Sub Check(step, ok)
    If Err.Number <> 0 Then
        WScript.Echo "FAILED: " & step & ": error " & Err.Number & " " & Err.Description
        WScript.Quit 1
    End If
    If Not ok Then
        WScript.Echo "FAILED: " & step
        WScript.Quit 1
    End If
End Sub

Dim transform
Set transform = CreateObject("Morvane.QxFVCallback")
Check "CreateObject(""Morvane.QxFVCallback"")", IsObject(transform)

' TRUE (the default): the callback runs on the thread that bound it.
WScript.Echo "CallInSameThread: " & transform.CallInSameThread
Check "read CallInSameThread", transform.CallInSameThread = True
transform.CallInSameThread = False
WScript.Echo "CallInSameThread after put: " & transform.CallInSameThread
Check "put CallInSameThread", transform.CallInSameThread = False

WScript.Echo "Position: " & transform.CurrentPosition & " s, frame " & transform.CurrentFramePosition
Check "read the position", transform.CurrentFramePosition = 0

' Binding and unbinding. An application binds its callback object (one with
' IQxVUserCallback); an object without it, like this one, is accepted and
' never called.
Set transform.ReceiveProcObj = New RegExp
Check "bind an object (Set)", True
Set transform.ReceiveProcObj = Nothing
Check "unbind (Set ... = Nothing)", True
transform.ReceiveProcObj = Null
Check "unbind (= Null)", True
WScript.Echo "ReceiveProcObj bound and unbound"

' The settings are kept per user in the registry.
transform.SaveAttributes
Check "SaveAttributes", True
transform.ResetToDefaults
WScript.Echo "CallInSameThread after reset: " & transform.CallInSameThread
Check "ResetToDefaults", transform.CallInSameThread = True
transform.LoadAttributes
WScript.Echo "CallInSameThread after load: " & transform.CallInSameThread
Check "LoadAttributes", transform.CallInSameThread = False

' Leave the defaults saved.
transform.ResetToDefaults
transform.SaveAttributes
Check "save the defaults", True
WScript.Echo "Done."
