' Drives the Morvane MF Video Callback Transform from a script through its
' automation interface. Register the DLL first (regsvr32 QxFVCallback.dll),
' then run: cscript //nologo automation.vbs
Option Explicit

Dim transform
Set transform = CreateObject("Morvane.QxFVCallback")

' TRUE (the default): the callback runs on the thread that bound it.
WScript.Echo "CallInSameThread: " & transform.CallInSameThread
transform.CallInSameThread = False
WScript.Echo "CallInSameThread after put: " & transform.CallInSameThread

WScript.Echo "Position: " & transform.CurrentPosition & " s, frame " & transform.CurrentFramePosition

' The settings are kept per user in the registry.
transform.SaveAttributes
transform.ResetToDefaults
WScript.Echo "CallInSameThread after reset: " & transform.CallInSameThread
transform.LoadAttributes
WScript.Echo "CallInSameThread after load: " & transform.CallInSameThread

' Leave the defaults saved.
transform.ResetToDefaults
transform.SaveAttributes
WScript.Echo "Done."
