// The demo's bank page: sets the demo key's language (the first argument, zh_CN or
// en_US), then asks for its PIN on the web key control's soft keyboard to initialise
// the key; with "language-only" as second argument it only sets the language. Prints
// the outcome (a cancelled keyboard: -100).
var key = new ActiveXObject("plw_qmxusbkey.QMXUSBKey");
var args = WScript.Arguments;
try {
    if (args.length > 0)
        key.SetLanguage(args(0));
    if (args.length < 2 || args(1) !== "language-only")
        WScript.Echo("CustCheckAndInitCard=" + key.CustCheckAndInitCard());
} catch (e) {
    WScript.Echo("failed: " + e.number + "|" + e.description);
}
WScript.Quit(0);
