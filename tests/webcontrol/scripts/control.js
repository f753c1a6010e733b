// Drives the web key control the way a bank page's script does, one operation per
// argument, and prints one line per operation:
//   new:<ProgID>           create the control            -> "new=ok" or "new!<number>|<text>"
//   <Member>               call a member without argument -> "<Member>=<result>"
//   <Member>:<argument>    call with one text argument ("<null>" passes null)
//   LastError              read the property              -> "LastError=<value>"
// A member that raises prints "<Member>!<number>|<description>". The script ends with
// exit code 100 once every operation ran: the script host ends with 0 and prints
// nothing when a script error escapes, so 0 means the run broke off.
var control = null;

function show(name, value) { WScript.Echo(name + "=" + value); }
function raised(name, e) { WScript.Echo(name + "!" + e.number + "|" + e.description); }

function run(operation) {
    var colon = operation.indexOf(":");
    var name = colon < 0 ? operation : operation.substring(0, colon);
    var hasArgument = colon >= 0;
    var argument = hasArgument ? operation.substring(colon + 1) : undefined;
    if (argument === "<null>")
        argument = null;
    try {
        if (name === "new") {
            control = new ActiveXObject(argument);
            show(name, "ok");
        } else if (name === "LastError") {
            show(name, control.LastError);
        } else if (hasArgument) {
            show(name, control[name](argument));
        } else {
            show(name, control[name]());
        }
    } catch (e) {
        raised(name, e);
    }
}

for (var i = 0; i < WScript.Arguments.length; ++i)
    run(WScript.Arguments(i));
WScript.Quit(100);
