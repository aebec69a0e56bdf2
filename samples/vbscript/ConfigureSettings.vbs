' Sets the transform's saved per-user settings from a script, through the
' automation interface (IDispatch). Every transform created afterwards by this
' user starts with them. Register the DLL first (regsvr32 /s QxFVCallback.dll).
'
'   cscript //nologo ConfigureSettings.vbs streaming   callbacks on the streaming thread
'   cscript //nologo ConfigureSettings.vbs owner       callbacks on the thread that binds them
'   cscript //nologo ConfigureSettings.vbs defaults    the defaults (owner thread, no callback)
Option Explicit

Dim choice, transform, fresh
choice = "defaults"
If WScript.Arguments.Count > 0 Then choice = LCase(WScript.Arguments(0))

Set transform = CreateObject("Morvane.QxFVCallback")
WScript.Echo "CallInSameThread when created: " & transform.CallInSameThread

Select Case choice
    Case "streaming"
        ' FALSE: the callback runs on the thread that delivers the frame (faster;
        ' the callback must then be safe to call from a thread it did not create).
        transform.CallInSameThread = False
    Case "owner"
        ' TRUE: the callback runs on the thread that bound it, which must pump messages.
        transform.CallInSameThread = True
    Case "defaults"
        ' Back to what a transform starts with; also removes a bound callback object.
        transform.ResetToDefaults
    Case Else
        WScript.Echo "unknown choice '" & choice & "' (streaming, owner or defaults)"
        WScript.Quit 2
End Select

' Writes the settings as the user's "Attributes" value in the registry.
transform.SaveAttributes
WScript.Echo "Saved: CallInSameThread " & transform.CallInSameThread

' A transform created now reads the saved settings.
Set fresh = CreateObject("Morvane.QxFVCallback")
WScript.Echo "A new transform starts with CallInSameThread " & fresh.CallInSameThread
