// The demo's counter application: prepares the customer's key with the bank management
// object, run in the 64-bit script host (/usr/lib/wine/wine64 cscript //nologo
// demo-counter.js). Creates the object by its ProgID, logs in to the key with the factory
// PIN (BankLogin with an empty PIN) and reads the key's serial number. With "no-login" as
// argument it only reads the serial number (a key whose PIN was changed would lose a try
// to the factory PIN). The last line is "done" when every method succeeded; a failure
// prints the method, its result code and text, and ends the script with exit code 1 (the
// script host itself ends with 0 after an uncaught error).

function fail(what, e) {
    WScript.Echo(what + " failed: " + e.number + " " + e.description);
    WScript.Quit(1);
}

function main() {
    var login = !(WScript.Arguments.length > 0 && WScript.Arguments(0) === "no-login");
    var manage;
    try {
        manage = new ActiveXObject("plw_qmxmanage.QMXManage");
    } catch (e) {
        fail("new ActiveXObject(\"plw_qmxmanage.QMXManage\")", e);
    }
    if (login) {
        try {
            WScript.Echo("BankLogin(\"\")    " + manage.BankLogin(""));
        } catch (e) {
            fail("BankLogin(\"\")", e);
        }
    }
    try {
        WScript.Echo("GetMediaID()    " + manage.GetMediaID());
    } catch (e) {
        fail("GetMediaID()", e);
    }
    WScript.Echo("done");
    WScript.Quit(0);
}

try {
    main();
} catch (e) {
    WScript.Echo("the counter script broke off: " + e.number + " " + e.description);
    WScript.Quit(1);
}
