// Drives the Morvane MF Video Callback Transform from JScript through its
// automation interface. Register the DLL first (regsvr32 /s QxFVCallback.dll),
// then run: cscript //nologo automation.js
// The script checks every step itself and ends with exit code 1 at the first
// that fails: Wine's cscript prints nothing and exits with 0 on an uncaught
// script error, so a silent run proves nothing.

function check(step, ok) {
    if (!ok) {
        WScript.Echo("FAILED: " + step);
        WScript.Quit(1);
    }
}

function run(step, action) {
    try {
        check(step, action());
    } catch (e) {
        WScript.Echo("FAILED: " + step + ": error " + (e.number >>> 0).toString(16) + " " + e.message);
        WScript.Quit(1);
    }
}

var transform;
run("new ActiveXObject(\"Morvane.QxFVCallback\")", function () {
    transform = new ActiveXObject("Morvane.QxFVCallback");
    return transform != null;
});

// true (the default): the callback runs on the thread that bound it.
run("read CallInSameThread", function () {
    WScript.Echo("CallInSameThread: " + transform.CallInSameThread);
    return transform.CallInSameThread === true;
});
run("put CallInSameThread", function () {
    transform.CallInSameThread = false;
    WScript.Echo("CallInSameThread after put: " + transform.CallInSameThread);
    return transform.CallInSameThread === false;
});
run("read the position", function () {
    WScript.Echo("Position: " + transform.CurrentPosition + " s, frame " + transform.CurrentFramePosition);
    return transform.CurrentFramePosition === 0;
});

// Binding and unbinding. An application binds its callback object (one with
// IQxVUserCallback); an object without it, like this one, is accepted and
// never called. null, undefined and 0 unbind.
run("bind an object", function () { transform.ReceiveProcObj = new Object(); return true; });
run("unbind (= null)", function () { transform.ReceiveProcObj = null; return true; });
run("unbind (= 0)", function () { transform.ReceiveProcObj = 0; return true; });
WScript.Echo("ReceiveProcObj bound and unbound");

// The settings are kept per user in the registry.
run("SaveAttributes and ResetToDefaults", function () {
    transform.SaveAttributes();
    transform.ResetToDefaults();
    WScript.Echo("CallInSameThread after reset: " + transform.CallInSameThread);
    return transform.CallInSameThread === true;
});
run("LoadAttributes", function () {
    transform.LoadAttributes();
    WScript.Echo("CallInSameThread after load: " + transform.CallInSameThread);
    return transform.CallInSameThread === false;
});

// Leave the defaults saved.
run("save the defaults", function () { transform.ResetToDefaults(); transform.SaveAttributes(); return true; });
WScript.Echo("Done.");
