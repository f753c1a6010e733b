// The demo's bank page: sets the demo key's language (the first argument, zh_CN or
// en_US), then asks for its PIN on the web key control's soft keyboard to initialise
// the key; with "language-only" as second argument it only sets the language. Prints
// the outcome (a cancelled keyboard: "CustCheckAndInitCard failed: -100|..."). Exit code
// 0 when the keyboard ran (whatever the user did) or the language was set, 1 when the
// control could not be created or the language not set (the script host itself ends
// with 0 after an uncaught error).
function main() {
    var args = WScript.Arguments;
    var key;
    try {
        key = new ActiveXObject("plw_qmxusbkey.QMXUSBKey");
    } catch (e) {
        WScript.Echo("cannot create plw_qmxusbkey.QMXUSBKey: " + e.number + "|" + e.description);
        WScript.Quit(1);
    }
    if (args.length > 0) {
        try {
            key.SetLanguage(args(0));
        } catch (e) {
            WScript.Echo("SetLanguage failed: " + e.number + "|" + e.description);
            WScript.Quit(1);
        }
    }
    if (args.length < 2 || args(1) !== "language-only") {
        try {
            WScript.Echo("CustCheckAndInitCard=" + key.CustCheckAndInitCard());
        } catch (e) {
            WScript.Echo("CustCheckAndInitCard failed: " + e.number + "|" + e.description);
        }
    }
    WScript.Quit(0);
}

try {
    main();
} catch (e) {
    WScript.Echo("the page broke off: " + e.number + "|" + e.description);
    WScript.Quit(1);
}
