// A counter application's script in miniature: creates the management object by ProgID,
// calls one method and prints what it got back, as one line:
//
//   outcome<TAB>code=<error number, 0 without error><TAB>text=<error text><TAB>value=<result>
//
// Usage: cscript //nologo manage_call.js <ProgID> <method> [<argument>]
//   argument: text:<characters>  or  repeat:<count>:<characters>
// Exit codes (the script host itself ends with 0 even after an uncaught error, so every
// path quits explicitly): 0 the call was made and its outcome printed, 1 bad usage,
// 2 the object could not be created.

function usage(why) {
    WScript.Echo("usage: manage_call.js <ProgID> <method> [text:<chars>|repeat:<n>:<chars>]: " + why);
    WScript.Quit(1);
}

function argumentOf(spec) {
    if (spec.indexOf("text:") == 0)
        return spec.substring(5);
    if (spec.indexOf("repeat:") == 0) {
        var rest = spec.substring(7);
        var colon = rest.indexOf(":");
        if (colon < 0)
            usage("repeat needs a count and characters");
        var count = parseInt(rest.substring(0, colon), 10);
        var unit = rest.substring(colon + 1);
        // Doubling: a megabyte in twenty steps.
        var text = unit;
        while (text.length < count * unit.length)
            text += text;
        return text.substring(0, count * unit.length);
    }
    usage("unknown argument " + spec);
}

function main() {
    var args = WScript.Arguments;
    if (args.length < 2 || args.length > 3)
        usage("two or three arguments");
    var progId = args.Item(0);
    var method = args.Item(1);
    var argument = args.length == 3 ? argumentOf(args.Item(2)) : null;

    var manage;
    try {
        manage = new ActiveXObject(progId);
    } catch (e) {
        WScript.Echo("cannot create " + progId + ": " + e.number + " " + e.description);
        WScript.Quit(2);
    }

    var code = 0, text = "", value = "";
    try {
        switch (method) {
        case "BankInitUsbkey": value = manage.BankInitUsbkey(); break;
        case "BankLogin": value = manage.BankLogin(argument); break;
        case "GetMediaID": value = manage.GetMediaID(); break;
        case "BankInitUsbkeyPad": value = manage.BankInitUsbkeyPad(); break;
        default: usage("unknown method " + method);
        }
    } catch (e) {
        code = e.number;
        text = e.description;
    }
    WScript.Echo("outcome\tcode=" + code + "\ttext=" + text + "\tvalue=" + value);
    WScript.Quit(0);
}

main();
