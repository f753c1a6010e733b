// The registry scripts of the COM servers: the web control's own scripts as they ship,
// and the parser's handling of quoting, replacements and malformed text.
#include "registry_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace z7::com;

namespace {

// Z7_WEBCONTROL_DIR is joined to the name with nothing between them. The file is read in binary,
// so its bytes reach the parser unchanged. A missing or empty file fails the test, but the
// function still returns the empty text.
std::string readScript(const char* name)
{
    std::ifstream in(std::string(Z7_WEBCONTROL_DIR) + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// Returns the first key with that name, or null. Callers assert on it before dereferencing.
const ScriptKey* find(const std::vector<ScriptKey>& keys, const std::string& name)
{
    for (const auto& k : keys)
        if (k.name == name)
            return &k;
    return nullptr;
}

std::string valueOf(const ScriptKey& key, const std::string& name = "")
{
    for (const auto& v : key.values)
        if (v.name == name)
            return v.text;
    return "<none>";
}

// The MODULE text holds an apostrophe and a percent sign, characters that a quoted script literal
// must double.
const std::map<std::string, std::string> kReplacements {
    { "APPID", "{4A905F7F-8C69-44AF-8169-377177C64DEC}" },
    { "MODULE", "C:\\Program Files\\It's 100%\\plw_qmxusbkey.dll" },
};

} // namespace

// The class script has one HKCR root with three top keys. The CLSID key is NoRemove, while the
// class key beneath it and its Programmable subkey are ForceRemove.
TEST(RegistryScript, ClassScriptOfTheWebControl)
{
    std::string error;
    const auto script = parseRegistryScript(readScript("qmx_usbkey.rgs"), kReplacements, &error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->roots.size(), 1u);
    EXPECT_EQ(script->roots[0].root, RegistryRoot::ClassesRoot);
    const auto& keys = script->roots[0].keys;
    ASSERT_EQ(keys.size(), 3u);

    const ScriptKey* versioned = find(keys, "plw_qmxusbkey.QMXUSBKey.1");
    ASSERT_TRUE(versioned);
    EXPECT_EQ(versioned->removal, KeyRemoval::Normal);
    EXPECT_EQ(valueOf(*versioned), "QMXUSBKey Class");
    const ScriptKey* independent = find(keys, "plw_qmxusbkey.QMXUSBKey");
    ASSERT_TRUE(independent);
    ASSERT_TRUE(find(independent->subkeys, "CurVer"));
    EXPECT_EQ(valueOf(*find(independent->subkeys, "CurVer")), "plw_qmxusbkey.QMXUSBKey.1");

    const ScriptKey* clsidRoot = find(keys, "CLSID");
    ASSERT_TRUE(clsidRoot);
    EXPECT_EQ(clsidRoot->removal, KeyRemoval::NoRemove);
    const ScriptKey* clsid = find(clsidRoot->subkeys, "{C8833068-4655-44A2-A617-0D2208880C3C}");
    ASSERT_TRUE(clsid);
    EXPECT_EQ(clsid->removal, KeyRemoval::ForceRemove);
    EXPECT_EQ(valueOf(*clsid), "QMXUSBKey Class");
    EXPECT_EQ(valueOf(*clsid, "AppID"), "{4A905F7F-8C69-44AF-8169-377177C64DEC}");
    const ScriptKey* server = find(clsid->subkeys, "InprocServer32");
    ASSERT_TRUE(server);
    EXPECT_EQ(valueOf(*server), "C:\\Program Files\\It's 100%\\plw_qmxusbkey.dll")
        << "replacement texts need no quoting";
    EXPECT_EQ(valueOf(*server, "ThreadingModel"), "Apartment");
    const ScriptKey* programmable = find(clsid->subkeys, "Programmable");
    ASSERT_TRUE(programmable);
    EXPECT_EQ(programmable->removal, KeyRemoval::ForceRemove);
    EXPECT_TRUE(programmable->values.empty());
    // Subkey names must come out in the order the script lists them.
    std::vector<std::string> names;
    for (const auto& k : clsid->subkeys)
        names.push_back(k.name);
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "ProgID", "VersionIndependentProgID", "Programmable", "InprocServer32", "TypeLib" }));
}

// Under a NoRemove AppID key, the script holds the GUID key and the DLL key. The DLL key has a
// named AppID value but no default value.
TEST(RegistryScript, AppIdScriptOfTheWebControl)
{
    const auto script = parseRegistryScript(readScript("appid.rgs"), kReplacements);
    ASSERT_TRUE(script);
    const ScriptKey* appIdRoot = find(script->roots.at(0).keys, "AppID");
    ASSERT_TRUE(appIdRoot);
    EXPECT_EQ(appIdRoot->removal, KeyRemoval::NoRemove);
    const ScriptKey* appId = find(appIdRoot->subkeys, "{4A905F7F-8C69-44AF-8169-377177C64DEC}");
    ASSERT_TRUE(appId);
    EXPECT_EQ(valueOf(*appId), "plw_qmxusbkey");
    const ScriptKey* dll = find(appIdRoot->subkeys, "plw_qmxusbkey.DLL");
    ASSERT_TRUE(dll);
    EXPECT_EQ(valueOf(*dll, "AppID"), "{4A905F7F-8C69-44AF-8169-377177C64DEC}");
    EXPECT_EQ(valueOf(*dll), "<none>");
}

// Inside quotes, '' stands for one apostrophe and %% for one percent sign, and braces lose their
// meaning. A d value takes hex (0x10 gives 16) or a quoted decimal ('7'), and val adds a named
// value. A script may hold several roots, in short or long form.
TEST(RegistryScript, QuotingNumbersAndRoots)
{
    const auto script
        = parseRegistryScript("HKCU { 'It''s { a } key' = s 'a = ''b''' { val n = d 0x10 "
                              "val '%%PATH%%' = d '7' } }\nHKEY_LOCAL_MACHINE { K }",
            {});
    ASSERT_TRUE(script);
    ASSERT_EQ(script->roots.size(), 2u);
    EXPECT_EQ(script->roots[0].root, RegistryRoot::CurrentUser);
    EXPECT_EQ(script->roots[1].root, RegistryRoot::LocalMachine);
    const ScriptKey& key = script->roots[0].keys.at(0);
    EXPECT_EQ(key.name, "It's { a } key");
    ASSERT_EQ(key.values.size(), 3u);
    EXPECT_EQ(key.values[0].text, "a = 'b'");
    EXPECT_TRUE(key.values[1].isNumber);
    EXPECT_EQ(key.values[1].number, 16u);
    EXPECT_EQ(key.values[2].name, "%PATH%");
    EXPECT_EQ(key.values[2].number, 7u);
}

// Refused scripts include: open quotes or braces, an unknown root, an unknown %NAME%, a lone %,
// val outside a key, an unknown type letter, a number past 32 bits or with letters, a name with a
// backslash, an empty name, a removal flag with no name, a val with no name, and = with no value.
// Each must also fill the error text.
TEST(RegistryScript, MalformedScriptsAreRefused)
{
    const char* bad[] = {
        "HKCR { A = s 'open }",
        "HKCR { A ",
        "HKCR A }",
        "HKXX { A }",
        "HKCR { A = s '%UNKNOWN%' }",
        "HKCR { A = s '100% sure' }",
        "HKCR { val A = s 'x' }",
        "HKCR { A = q 'x' }",
        "HKCR { A = d 0x100000000 }",
        "HKCR { A = d 12ab }",
        "HKCR { 'a\\b' }",
        "HKCR { '' }",
        "HKCR { ForceRemove }",
        "HKCR { A { val = s 'x' } }",
        "HKCR { A = }",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(parseRegistryScript(text, kReplacements, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // One hundred nested levels must be refused, while an empty script is accepted.
    std::string deep = "HKCR ";
    for (int i = 0; i < 100; ++i)
        deep += "{ K ";
    for (int i = 0; i < 100; ++i)
        deep += "} ";
    EXPECT_FALSE(parseRegistryScript(deep, {})) << "nesting is bounded";
    EXPECT_TRUE(parseRegistryScript("", {})) << "an empty script changes nothing";
}
