// The server's registration through regsvr32, its type library and its version
// resource, read from the built module.
#include "manage_clients.h"

#include "com_ptr.h"
#include "vkey_store.h"
#include "win_handles.h"

#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace z7::test;
using z7::vkey::narrow;

namespace {

// The expected identifier texts; every expected key name and value below is built from them and
// compared as whole strings, so they must match what the registration writes character for
// character.
constexpr wchar_t kClsid[] = L"{DE97B7B9-38CE-465B-8F42-C86DAEDD5368}";
constexpr wchar_t kAppId[] = L"{3DAEFD6D-AC93-4717-ACFD-34E5F1F09E64}";
constexpr wchar_t kLibId[] = L"{8AF83EDF-2A51-4544-A008-4DD7D0AC783A}";
constexpr wchar_t kIid[] = L"{72FD51A4-FB4B-43AF-BDC7-C126ED0A0996}";

// The registry folders a registration adds to.
const wchar_t* const kWatched[] = { L"", L"CLSID", L"AppID", L"TypeLib", L"Interface" };

using Snapshot = std::map<std::wstring, std::set<std::wstring>>;

// Names of the direct subkeys of a path under HKEY_CLASSES_ROOT. A path that cannot be opened
// gives an empty set, not a failure, so a folder missing before registration shows all of its keys
// as added.
std::set<std::wstring> subkeys(const wchar_t* path)
{
    std::set<std::wstring> names;
    z7::unique_hkey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // Reset on each pass because RegEnumKeyExW overwrites it with the length of the name it
        // returned. Any failure ends the walk, normally the one that reports no more items.
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    return names;
}

// One set of names per watched folder; the empty folder name stands for the root of
// HKEY_CLASSES_ROOT, where the ProgIDs are.
Snapshot snapshot()
{
    Snapshot s;
    for (const wchar_t* folder : kWatched)
        s[folder] = subkeys(folder);
    return s;
}

// Keys present after but not before, as "folder\name".
std::set<std::wstring> added(const Snapshot& before, const Snapshot& after)
{
    // Only additions are reported; removals are caught later by comparing whole snapshots.
    // before.at() cannot throw, because both snapshots come from snapshot() and hold the same five
    // folders. For example, a root key gives "plw_qmxmanage.QMXManage", and a key under CLSID
    // gives "CLSID\{...}".
    std::set<std::wstring> out;
    for (const auto& [folder, names] : after)
        for (const auto& name : names)
            if (!before.at(folder).count(name))
                out.insert(folder.empty() ? name : folder + L"\\" + name);
    return out;
}

// A key and everything below it: one line per key ("path") and per value
// ("path|name=text"; values other than text show their type), sorted.
void dump(const std::wstring& path, std::vector<std::string>& lines)
{
    z7::unique_hkey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return;
    lines.push_back(narrow(path));
    wchar_t valueName[256];
    BYTE data[2048];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = 256, size = sizeof data - 2, type = 0;
        if (RegEnumValueW(key.get(), i, valueName, &nameLength, nullptr, &type, data, &size)
            != ERROR_SUCCESS)
            break;
        data[size] = data[size + 1] = 0;
        // Only REG_SZ data is shown as text; any other type gives its number. The unnamed default
        // value has an empty name, so it appears as "path|=text".
        const std::string text = type == REG_SZ ? narrow(reinterpret_cast<const wchar_t*>(data))
                                                : "<type " + std::to_string(type) + ">";
        lines.push_back(narrow(path) + "|" + narrow(valueName) + "=" + text);
    }
    for (const auto& child : subkeys(path.c_str()))
        dump(path + L"\\" + child, lines);
}

// Sorted as byte strings, '\' (0x5C) comes before '|' (0x7C). A key's subkeys therefore come
// before its own values, as in the expected lists: "...\InprocServer32" sorts ahead of
// "...|=QMXManage Class".
std::vector<std::string> tree(const std::wstring& path)
{
    std::vector<std::string> lines;
    dump(path, lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Reads the unnamed value of the key. "<missing>" makes an absent key show up in the failed
// comparison as readable text instead of an empty string.
std::wstring defaultValue(const std::wstring& path)
{
    wchar_t data[1024] = {};
    LONG size = sizeof data;
    if (RegQueryValueW(HKEY_CLASSES_ROOT, path.c_str(), data, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return data;
}

// A help string of the type library: GBK bytes, read back in the system code page.
std::wstring helpText(const char* gbk)
{
    // Converted with the system's ANSI code page, so the expected text is these bytes as this
    // system reads them.
    wchar_t wide[256] = {};
    MultiByteToWideChar(CP_ACP, 0, gbk, -1, wide, 256);
    return wide;
}

std::wstring docString(ITypeLib* library, INT index)
{
    // Index -1 asks for the documentation of the library itself. A null doc string gives empty
    // text.
    z7::unique_bstr name, doc;
    EXPECT_EQ(library->GetDocumentation(index, name.put(), doc.put(), nullptr, nullptr), S_OK);
    return doc.get() ? doc.get() : L"";
}

} // namespace

TEST(ManageRegistration, Regsvr32WritesExactlyTheListedKeysAndUnregisteringRemovesThem)
{
    ASSERT_EQ(regsvr32(true), std::optional<DWORD>(0));
    const Snapshot before = snapshot();
    for (const wchar_t* kept : { L"CLSID", L"AppID" })
        EXPECT_EQ(before.at(L"").count(kept), 1u) << "unregistering keeps the shared folders";

    ASSERT_EQ(regsvr32(false), std::optional<DWORD>(0));
    // An exact set: an extra key fails the test, and so does a missing one.
    EXPECT_EQ(added(before, snapshot()),
        (std::set<std::wstring> { L"plw_qmxmanage.QMXManage", L"plw_qmxmanage.QMXManage.1",
            std::wstring(L"CLSID\\") + kClsid, std::wstring(L"AppID\\") + kAppId,
            L"AppID\\plw_qmxmanage.DLL", std::wstring(L"TypeLib\\") + kLibId,
            std::wstring(L"Interface\\") + kIid }));

    const std::string clsid = "CLSID\\" + narrow(kClsid);
    // Narrowed without a folder prefix, because it appears both as a key name and as a value.
    const std::string appId = narrow(kAppId);
    EXPECT_EQ(tree(std::wstring(L"CLSID\\") + kClsid),
        (std::vector<std::string> {
            clsid,
            clsid + "\\InprocServer32",
            clsid + "\\InprocServer32|=" + narrow(managePath()),
            clsid + "\\InprocServer32|ThreadingModel=Apartment",
            clsid + "\\ProgID",
            clsid + "\\ProgID|=plw_qmxmanage.QMXManage.1",
            clsid + "\\Programmable",
            clsid + "\\TypeLib",
            clsid + "\\TypeLib|=" + narrow(kLibId),
            clsid + "\\VersionIndependentProgID",
            clsid + "\\VersionIndependentProgID|=plw_qmxmanage.QMXManage",
            clsid + "|=QMXManage Class",
            clsid + "|AppID=" + appId,
        }));
    EXPECT_EQ(tree(L"plw_qmxmanage.QMXManage.1"),
        (std::vector<std::string> {
            "plw_qmxmanage.QMXManage.1",
            "plw_qmxmanage.QMXManage.1\\CLSID",
            "plw_qmxmanage.QMXManage.1\\CLSID|=" + narrow(kClsid),
            "plw_qmxmanage.QMXManage.1|=QMXManage Class",
        }));
    EXPECT_EQ(tree(L"plw_qmxmanage.QMXManage"),
        (std::vector<std::string> {
            "plw_qmxmanage.QMXManage",
            "plw_qmxmanage.QMXManage\\CLSID",
            "plw_qmxmanage.QMXManage\\CLSID|=" + narrow(kClsid),
            "plw_qmxmanage.QMXManage\\CurVer",
            "plw_qmxmanage.QMXManage\\CurVer|=plw_qmxmanage.QMXManage.1",
            "plw_qmxmanage.QMXManage|=QMXManage Class",
        }));
    EXPECT_EQ(tree(std::wstring(L"AppID\\") + kAppId),
        (std::vector<std::string> { "AppID\\" + appId, "AppID\\" + appId + "|=plw_qmxmanage" }));
    EXPECT_EQ(tree(L"AppID\\plw_qmxmanage.DLL"),
        (std::vector<std::string> {
            "AppID\\plw_qmxmanage.DLL", "AppID\\plw_qmxmanage.DLL|AppID=" + appId }));
    // The type library's own entries are written by the system; these are the ones a
    // client needs: the library for locale 0x409 in this module, the interface in it.
    EXPECT_EQ(
        defaultValue(std::wstring(L"TypeLib\\") + kLibId + L"\\1.0\\409\\win64"), managePath());
    // The interface key names the library identifier, which ties the interface to the library for
    // clients that marshal it.
    EXPECT_EQ(defaultValue(std::wstring(L"Interface\\") + kIid + L"\\TypeLib"), kLibId);

    ASSERT_EQ(regsvr32(true), std::optional<DWORD>(0));
    // Equality of whole snapshots also fails if unregistering deleted a key that existed before
    // registration.
    EXPECT_EQ(snapshot(), before) << "unregistering removes every key it added, and only those";

    // The rest of the program works with the server registered.
    ASSERT_EQ(regsvr32(false), std::optional<DWORD>(0));
}

TEST(ManageRegistration, TypeLibraryDescribesTheDualInterfaceAndItsFourMethods)
{
    z7::com_ptr<ITypeLib> library;
    // REGKIND_NONE reads the library from the module without touching the registry, so this test
    // does not depend on registration.
    ASSERT_EQ(LoadTypeLibEx(managePath().c_str(), REGKIND_NONE, library.put()), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_plw_qmxmanageLib));
    EXPECT_EQ(attributes->lcid, 0x0409u);
    EXPECT_EQ(attributes->syskind, SYS_WIN64);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    library->ReleaseTLibAttr(attributes);
    // The expected help string is a fixed byte text converted by helpText.
    EXPECT_EQ(docString(library.get(), -1), helpText("plw_qmxmanage 1.0 \xC0\xE0\xD0\xCD\xBF\xE2"));

    z7::com_ptr<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_QMXManage, coclass.put()), S_OK);
    TYPEATTR* type = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&type), S_OK);
    EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FCANCREATE);
    EXPECT_EQ(type->cImplTypes, 1);
    coclass->ReleaseTypeAttr(type);
    INT implFlags = 0;
    EXPECT_EQ(coclass->GetImplTypeFlags(0, &implFlags), S_OK);
    // Exactly one implemented interface, and it must be the default one.
    EXPECT_EQ(implFlags, IMPLTYPEFLAG_FDEFAULT);

    z7::com_ptr<ITypeInfo> dispatch;
    ASSERT_EQ(library->GetTypeInfoOfGuid(IID_IQMXManage, dispatch.put()), S_OK);
    ASSERT_EQ(dispatch->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_DISPATCH);
    // Compared with ==, so any flag beyond these three fails the test.
    EXPECT_EQ(type->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE);
    dispatch->ReleaseTypeAttr(type);
    z7::unique_bstr interfaceName, interfaceDoc;
    ASSERT_EQ(dispatch->GetDocumentation(
                  MEMBERID_NIL, interfaceName.put(), interfaceDoc.put(), nullptr, nullptr),
        S_OK);
    EXPECT_STREQ(interfaceName.get(), L"IQMXManage");
    EXPECT_EQ(std::wstring(interfaceDoc.get()), helpText("IQMXManage \xBD\xD3\xBF\xDA"));

    // The vtable half of the dual interface: the methods in order after IDispatch's seven.
    HREFTYPE vtableRef = 0;
    // On a dual dispinterface, index -1 gives the vtable interface that pairs with it.
    ASSERT_EQ(dispatch->GetRefTypeOfImplType(-1, &vtableRef), S_OK);
    z7::com_ptr<ITypeInfo> vtable;
    ASSERT_EQ(dispatch->GetRefTypeInfo(vtableRef, vtable.put()), S_OK);
    ASSERT_EQ(vtable->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_INTERFACE);
    EXPECT_EQ(type->wTypeFlags,
        TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION
            | TYPEFLAG_FDISPATCHABLE);
    ASSERT_EQ(type->cFuncs, 4);
    vtable->ReleaseTypeAttr(type);
    const struct {
        const wchar_t* name;
        MEMBERID id;
        SHORT params;
    } methods[] = { { L"BankInitUsbkey", 3, 1 }, { L"BankLogin", 4, 2 }, { L"GetMediaID", 5, 1 },
        { L"BankInitUsbkeyPad", 6, 1 } };
    for (UINT i = 0; i < 4; ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(vtable->GetFuncDesc(i, &function), S_OK);
        EXPECT_EQ(function->memid, methods[i].id);
        // IUnknown and IDispatch take slots 0 to 6, so method i sits at slot 7+i. With 8-byte
        // pointers, BankInitUsbkey is at offset 56 and BankInitUsbkeyPad at offset 80.
        EXPECT_EQ(function->oVft, static_cast<SHORT>((7 + i) * sizeof(void*)));
        // Every parameter is counted, the out pointer included: BankLogin's BSTR and its result
        // pointer give 2.
        EXPECT_EQ(function->cParams, methods[i].params);
        // Copied first, because ReleaseFuncDesc frees the descriptor that holds it.
        const MEMBERID id = function->memid;
        vtable->ReleaseFuncDesc(function);
        z7::unique_bstr name, doc;
        ASSERT_EQ(vtable->GetDocumentation(id, name.put(), doc.put(), nullptr, nullptr), S_OK);
        EXPECT_STREQ(name.get(), methods[i].name);
        // Each method's doc string is a fixed byte prefix followed by the method name.
        std::string expected = "\xB7\xBD\xB7\xA8" + narrow(methods[i].name);
        EXPECT_EQ(std::wstring(doc.get()), helpText(expected.c_str()));
    }
}

TEST(ManageRegistration, VersionResourceNamesTheModule)
{
    const std::wstring path = managePath();
    DWORD handle = 0;
    // The size is 0 when the module has no version resource.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root query "\" returns the fixed-size block of the resource.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileVersionMS, (Z7_VERSION_MAJOR << 16u) | Z7_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileVersionLS, (Z7_VERSION_PATCH << 16u) | Z7_VERSION_TWEAK);
    const std::map<std::wstring, std::wstring> strings = {
        { L"OriginalFilename", L"plw_qmxmanage.dll" },
        { L"ProductName", L"plw_qmxmanage" },
        { L"OLESelfRegister", L"" },
    };
    // OLESelfRegister is expected empty, but VerQueryValueW must still find it, so the entry has
    // to be present.
    for (const auto& [name, expected] : strings) {
        wchar_t* text = nullptr;
        // 040904B0 is the standard block name for language 0x0409 and code page 0x04B0 (1200,
        // UTF-16).
        const std::wstring query = L"\\StringFileInfo\\040904B0\\" + name;
        ASSERT_TRUE(
            VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
            << narrow(name);
        EXPECT_EQ(std::wstring(text), expected) << narrow(name);
    }
}
