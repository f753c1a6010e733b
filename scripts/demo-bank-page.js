// The demo's bank page: what a bank's web page asks of the web key control, run in the
// 64-bit script host (/usr/lib/wine/wine64 cscript //nologo demo-bank-page.js). Creates
// the control by its ProgID, prints the connected key's serial number, the installed
// versions and the key's language and character set lists, then registers the key's
// certificates in the user's certificate stores. The last line is "done" when every
// member succeeded; a failure prints the member, its result code and text, and ends the
// script with exit code 1 (the script host itself ends with 0 after an uncaught error).

function fail(what, e, control) {
    var last = control ? " (LastError " + control.LastError + ")" : "";
    WScript.Echo(what + " failed: " + e.number + " " + e.description + last);
    WScript.Quit(1);
}

function main() {
    var key;
    try {
        key = new ActiveXObject("plw_qmxusbkey.QMXUSBKey");
    } catch (e) {
        fail("new ActiveXObject(\"plw_qmxusbkey.QMXUSBKey\")", e, null);
    }
    var serial = "";
    var calls = [
        ["GetMediaID()", function () { serial = key.GetMediaID(); return serial; }],
        ["GetVersion()", function () { return key.GetVersion(); }],
        ["GetCSPInfo(serial)", function () { return key.GetCSPInfo(serial); }],
        ["GetLanguageList()", function () { return key.GetLanguageList(); }],
        ["GetCharsetList()", function () { return key.GetCharsetList(); }],
        ["RegisterCert()", function () { return key.RegisterCert(); }]
    ];
    for (var i = 0; i < calls.length; ++i) {
        var name = calls[i][0];
        var value;
        try {
            value = calls[i][1]();
        } catch (e) {
            fail(name, e, key);
        }
        var padding = "                    ".substring(name.length);
        WScript.Echo(name + padding + value);
    }
    WScript.Echo("done");
    WScript.Quit(0);
}

try {
    main();
} catch (e) {
    WScript.Echo("the page broke off: " + e.number + " " + e.description);
    WScript.Quit(1);
}
