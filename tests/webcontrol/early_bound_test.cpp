// The web key control from an early-bound C++ client: created by CLSID through COM,
// called through its function table, its type information and its other interfaces.
#include "com_aggregator.h"
#include "com_ptr.h"
#include "control_fixture.h"
#include "plw_qmxusbkey.h"
#include "vkey_fixture.h"

#include <objsafe.h>

#include <gtest/gtest.h>

#include <functional>

using namespace z7;

namespace {

// The control's code for "no key found", returned both as the HRESULT and as LastError.
constexpr HRESULT kNoKey = static_cast<HRESULT>(0xFFFFFF9A); // -102
// Three IUnknown slots and four IDispatch slots, so member i of kMembers sits in slot 7 + i.
constexpr ULONG kDispatchSlots = 7; // IUnknown and IDispatch before the members

// Member table of IQMXUSBKey: function-table slot (from 1) and DISPID.
struct Member {
    const wchar_t* name;
    DISPID id;
    const char* help; // GBK-encoded help string bytes are compared to this, as UTF-8
};
// Listed in function-table order, LastError first; the DISPIDs skip 3-5, 11, 12 and 14, which
// other tests use as unassigned.
const Member kMembers[] = {
    { L"LastError", 1, "属性 LastError" },
    { L"GetMediaID", 2, "方法GetMediaID" },
    { L"GetVersion", 6, "方法GetVersion" },
    { L"GetCSPInfo", 7, "方法GetCSPInfo" },
    { L"RegisterCert", 8, "方法RegisterCert" },
    { L"CustInitCard", 9, "方法CustInitCard" },
    { L"ChangePin", 10, "方法ChangePin" },
    { L"GetCharsetList", 13, "方法GetCharsetList" },
    { L"GetLanguageList", 15, "方法GetLanguageList" },
    { L"SetLanguage", 16, "方法SetLanguage" },
    { L"SetWarningMsg", 17, "方法SetWarningMsg" },
    { L"UnRegisterCert", 18, "方法UnRegisterCert" },
    { L"CustCheckAndInitCard", 19, "方法CustCheckAndInitCard" },
};

// The bytes a help string holds in the type library: what OLE decoded with the
// process's ANSI code page, encoded back. The library stores them in code page 936.
std::string storedBytes(BSTR text)
{
    // Two passes: the first call sizes the result, the second fills it; a null BSTR has length 0
    // and gives an empty string.
    const int n = WideCharToMultiByte(
        CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(
        CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// The help strings as code page 936 bytes, converted from the UTF-8 literals in kMembers; compared
// with storedBytes, they match when the ANSI round trip gives back the library's bytes.
std::string gbk(const char* utf8)
{
    const std::wstring text = vkey::widen(utf8);
    const int n = WideCharToMultiByte(
        936, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(
        936, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

unique_bstr bstr(const std::wstring& text)
{
    unique_bstr b;
    *b.put() = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return b;
}

class EarlyBoundTest : public test::ControlTest {
protected:
    LONG lastError()
    {
        // A value no member returns, so an unwritten result shows as 12345.
        LONG value = 12345;
        EXPECT_EQ(control->get_LastError(&value), S_OK);
        return value;
    }

    test::VirtualKeys keys;
};

} // namespace

TEST_F(EarlyBoundTest, FunctionTableOrderIsTheContract)
{
    // Slot 5 of the member table is RegisterCert, whatever a header says: called by
    // position, it reports the key lookup as RegisterCert does.
    using LongMember = HRESULT(STDMETHODCALLTYPE*)(IQMXUSBKey*, LONG*);
    // The first pointer in a COM object is its function table.
    auto** table = *reinterpret_cast<void***>(control.get());
    // Slot 7 + 4 = 11 is the fifth member of kMembers, RegisterCert, called without going through
    // the header's declaration.
    auto slot5 = reinterpret_cast<LongMember>(table[kDispatchSlots + 4]);
    LONG result = 777;
    // No key is plugged yet, so the lookup fails and the result keeps 777.
    EXPECT_EQ(slot5(control.get(), &result), kNoKey);
    EXPECT_EQ(result, 777) << "the result is not written when the lookup fails";

    auto key = test::VirtualKeys::makeKey("SN", "QT05");
    // A key with one container and a certificate, so RegisterCert through slot 11 succeeds and
    // UnRegisterCert then undoes it.
    key.containers.push_back(
        { "PLW-RSA-0005", { { 1, 2 }, test::readFixture(L"rsa2048.der") }, {} });
    keys.plug(1, key);
    EXPECT_EQ(slot5(control.get(), &result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(control->UnRegisterCert(&result), S_OK);

    // The type library describes the same table: the interface half of the dual
    // interface lists the members in function-table order.
    com_ptr<ITypeInfo> dispatchInfo, info;
    // GetTypeInfo gives the dispatch half of the dual interface.
    ASSERT_EQ(control->GetTypeInfo(0, 0, dispatchInfo.put()), S_OK);
    HREFTYPE vtableHalf = 0;
    // Implemented-type index -1 of a dual dispatch type refers to its interface half, which lists
    // the members in function-table order.
    ASSERT_EQ(dispatchInfo->GetRefTypeOfImplType(-1, &vtableHalf), S_OK);
    ASSERT_EQ(dispatchInfo->GetRefTypeInfo(vtableHalf, info.put()), S_OK);
    TYPEATTR* type = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_INTERFACE);
    EXPECT_EQ(type->cFuncs, std::size(kMembers));
    info->ReleaseTypeAttr(type);
    for (UINT i = 0; i < std::size(kMembers); ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
        EXPECT_EQ(function->memid, kMembers[i].id) << vkey::narrow(kMembers[i].name);
        // The byte offset of each member's slot: for RegisterCert, i = 4, on a 64-bit build (7 +
        // 4) * 8 = 88.
        EXPECT_EQ(function->oVft, static_cast<SHORT>((kDispatchSlots + i) * sizeof(void*)));
        // Only LastError, at index 0, is a property getter; every other member is a method.
        EXPECT_EQ(function->invkind, i == 0 ? INVOKE_PROPERTYGET : INVOKE_FUNC);
        info->ReleaseFuncDesc(function);
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(kMembers[i].name);
        EXPECT_EQ(control->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, kMembers[i].id);
    }
}

TEST_F(EarlyBoundTest, UnassignedDispatchIdentifiersAreNoMembers)
{
    DISPPARAMS none {};
    VARIANT result;
    VariantInit(&result);
    // DISPIDs outside kMembers, 0 and -1 included, none of which may run anything.
    for (DISPID id : { 3, 4, 5, 11, 12, 14, 20, 0, -1 }) {
        EXPECT_EQ(
            control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND)
            << id;
    }
    LPOLESTR name = const_cast<LPOLESTR>(L"BankLogin");
    DISPID id = 0;
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(lastError(), 0) << "no member ran";

    // A late-bound call by DISPID reaches the member.
    ASSERT_EQ(control->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
        DISP_E_EXCEPTION);
    EXPECT_EQ(lastError(), -102);
}

TEST_F(EarlyBoundTest, ObjectSafetyAnswers)
{
    com_ptr<IObjectSafety> safety;
    ASSERT_EQ(
        control->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(safety.put())), S_OK);
    // Preset to 9 so the call must overwrite both values.
    DWORD supported = 9, enabled = 9;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    // Two option bits are supported, and a new object has none enabled.
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), S_OK);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IQMXUSBKey, &supported, &enabled), S_OK);
    // Options set for IDispatch are read back through IQMXUSBKey as well.
    EXPECT_EQ(enabled, 3u) << "one set of options per object";
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 1, 0), S_OK);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    // Mask 1 with value 0 clears only bit 1: 3 becomes 2.
    EXPECT_EQ(enabled, 2u) << "only the masked option changes";
    // Bit 4 is not supported, so setting it fails.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4), E_FAIL);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersist, 1, 1), E_NOINTERFACE);

    supported = enabled = 9;
    // For an interface the object does not have, both outputs are zeroed, not left at 9.
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersist, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);

    com_ptr<IObjectSafety> fresh;
    ASSERT_EQ(CoCreateInstance(CLSID_QMXUSBKey, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectSafety,
                  reinterpret_cast<void**>(fresh.put())),
        S_OK);
    EXPECT_EQ(fresh->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, 0u) << "a new object starts with none";
}

TEST_F(EarlyBoundTest, ErrorInformationOfAFailure)
{
    // A control without ISupportErrorInfo stops the test here.
    auto support = control.query<ISupportErrorInfo>();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IQMXUSBKey), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);

    // A sentinel no allocation returns, to prove the failed call writes no result.
    BSTR untouched = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(control->GetMediaID(&untouched), kNoKey);
    EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1)) << "no result after a failed lookup";
    com_ptr<IErrorInfo> error;
    // GetErrorInfo takes the error object the failing call set on this thread, and clears it.
    ASSERT_EQ(GetErrorInfo(0, error.put()), S_OK);
    unique_bstr description, source;
    GUID guid {};
    error->GetDescription(description.put());
    error->GetSource(source.put());
    error->GetGUID(&guid);
    EXPECT_STREQ(description.get(), L"There isnot any UsbKey");
    EXPECT_STREQ(source.get(), L"plw_qmxusbkey.QMXUSBKey.1");
    EXPECT_TRUE(IsEqualGUID(guid, GUID_NULL));
    EXPECT_EQ(lastError(), -102);
}

TEST_F(EarlyBoundTest, HelpStringsOfTheRegisteredTypeLibrary)
{
    com_ptr<ITypeLib> library;
    // Version 1.0 with locale 0; it is found only because the fixture registered the control.
    ASSERT_EQ(LoadRegTypeLib(LIBID_plw_qmxusbkeyLib, 1, 0, 0, library.put()), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->syskind, SYS_WIN64);
    EXPECT_EQ(attributes->lcid, 0u);
    library->ReleaseTLibAttr(attributes);

    // Returns the name as UTF-8 and the help string as the bytes stored in the library; index -1
    // asks about the library, MEMBERID_NIL about a type itself.
    auto help = [](auto& holder, INT index) {
        unique_bstr name, text;
        EXPECT_EQ(holder->GetDocumentation(index, name.put(), text.put(), nullptr, nullptr), S_OK);
        return std::pair(vkey::narrow(name.get() ? name.get() : L""), storedBytes(text.get()));
    };
    EXPECT_EQ(help(library, -1),
        std::pair(std::string("plw_qmxusbkeyLib"), gbk("plw_qmxusbkey 1.0 类型库")));

    com_ptr<ITypeInfo> interfaceInfo, classInfo;
    ASSERT_EQ(library->GetTypeInfoOfGuid(IID_IQMXUSBKey, interfaceInfo.put()), S_OK);
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_QMXUSBKey, classInfo.put()), S_OK);
    EXPECT_EQ(help(interfaceInfo, MEMBERID_NIL),
        std::pair(std::string("IQMXUSBKey"), gbk("IQMXUSBKey 接口")));
    EXPECT_EQ(
        help(classInfo, MEMBERID_NIL), std::pair(std::string("QMXUSBKey"), gbk("QMXUSBKey Class")));
    for (const Member& m : kMembers)
        EXPECT_EQ(help(interfaceInfo, m.id), std::pair(vkey::narrow(m.name), gbk(m.help)));

    // Dual, not extensible, dispatchable; the interface half also automation-compatible.
    const WORD dual = TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
    TYPEATTR* type = nullptr;
    ASSERT_EQ(interfaceInfo->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_DISPATCH);
    EXPECT_EQ(type->wTypeFlags & dual, dual);
    interfaceInfo->ReleaseTypeAttr(type);
    HREFTYPE vtableHalf = 0;
    com_ptr<ITypeInfo> vtableInfo;
    ASSERT_EQ(interfaceInfo->GetRefTypeOfImplType(-1, &vtableHalf), S_OK);
    ASSERT_EQ(interfaceInfo->GetRefTypeInfo(vtableHalf, vtableInfo.put()), S_OK);
    ASSERT_EQ(vtableInfo->GetTypeAttr(&type), S_OK);
    // The interface half carries the dual flags plus automation compatibility.
    EXPECT_EQ(type->wTypeFlags & (dual | TYPEFLAG_FOLEAUTOMATION), dual | TYPEFLAG_FOLEAUTOMATION);
    vtableInfo->ReleaseTypeAttr(type);
    ASSERT_EQ(classInfo->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->wTypeFlags & TYPEFLAG_FCANCREATE, TYPEFLAG_FCANCREATE);
    // The class lists one implemented interface.
    EXPECT_EQ(type->cImplTypes, 1);
    classInfo->ReleaseTypeAttr(type);
}

TEST_F(EarlyBoundTest, AggregatedTheOrdinaryComWay)
{
    test::Aggregator outer;
    com_ptr<IQMXUSBKey> refused;
    // COM forbids asking for anything but IUnknown when aggregating, so this must be refused.
    EXPECT_EQ(CoCreateInstance(CLSID_QMXUSBKey, &outer, CLSCTX_INPROC_SERVER, IID_IQMXUSBKey,
                  reinterpret_cast<void**>(refused.put())),
        CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(CLSID_QMXUSBKey, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(outer.inner.put())),
        S_OK);
    // The outer object's own count; the inner object must not AddRef its outer.
    EXPECT_EQ(outer.references, 1u) << "the inner unknown holds no reference on the outer";
    {
        com_ptr<IQMXUSBKey> through;
        ASSERT_EQ(
            outer.QueryInterface(IID_IQMXUSBKey, reinterpret_cast<void**>(through.put())), S_OK);
        // An interface got through the outer counts on the outer, so its count rises to 2.
        EXPECT_EQ(outer.references, 2u) << "interfaces count on the outer object";
        com_ptr<IUnknown> identity;
        ASSERT_EQ(
            through->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.put())), S_OK);
        // QueryInterface for IUnknown on the inner object's interface must give the outer object.
        EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer)) << "one identity: the outer's";
        LONG value = 1;
        EXPECT_EQ(through->get_LastError(&value), S_OK);
        EXPECT_EQ(value, 0);
    }
    // Releasing the interface at the end of the block brings the outer's count back to 1.
    EXPECT_EQ(outer.references, 1u);
    // The inner object is released while the outer stack object is still alive.
    outer.inner.reset();
}

TEST_F(EarlyBoundTest, BadInputGivesTheSpecifiedResult)
{
    auto key = test::VirtualKeys::makeKey("SN", "D");
    // Language index 4 on the key, checked again below to prove no bad tag was written.
    key.languageIndex = 4;
    keys.plug(1, key);
    // The version text GetCSPInfo reports comes from this machine-wide value; SavedValue puts the
    // old one back.
    test::SavedValue version { HKEY_LOCAL_MACHINE, test::kControlKeyPath, L"version" };
    version.setText(L"1.0.0.6");
    test::SavedValue warning { HKEY_CURRENT_USER, test::kControlKeyPath, L"WarningMsg" };

    const std::wstring huge(512 * 1024, L'x'); // 1 MiB of text
    const std::wstring withNul(L"en_US\0zh_CN", 11);
    unique_bstr info;
    // The result does not depend on the serial: null, 1 MiB and text with an embedded NUL all give
    // the same answer.
    EXPECT_EQ(control->GetCSPInfo(nullptr, info.put()), S_OK) << "a null BSTR is empty text";
    EXPECT_STREQ(info.get(), L"Korvanet Quill CSP PLWBank v1.0||1.0.0.6");
    for (const std::wstring& serial : { huge, withNul }) {
        EXPECT_EQ(control->GetCSPInfo(bstr(serial).get(), info.put()), S_OK);
        EXPECT_STREQ(info.get(), L"Korvanet Quill CSP PLWBank v1.0||1.0.0.6");
    }
    LONG result = 0;
    // The empty text, 1 MiB, a tag with an embedded NUL and "en_U" (the first four characters of
    // "en_US") are all refused with -106.
    for (const std::wstring& tag : { std::wstring(), huge, withNul, std::wstring(L"en_US", 4) }) {
        unique_bstr text = bstr(tag);
        EXPECT_EQ(control->SetLanguage(text.get(), &result), static_cast<HRESULT>(-106));
        EXPECT_EQ(result, -106);
    }
    EXPECT_EQ(control->SetLanguage(nullptr, &result), static_cast<HRESULT>(-106));
    EXPECT_EQ(keys.read(1).languageIndex, 4) << "nothing written to the key";

    // The warning text is stored in the user's WarningMsg value; a null BSTR stores empty text.
    EXPECT_EQ(control->SetWarningMsg(bstr(L"first\0second").get(), &result), S_OK);
    EXPECT_EQ(warning.text(), L"first") << "the text ends at its first NUL";
    EXPECT_EQ(control->SetWarningMsg(bstr(huge).get(), &result), S_OK);
    EXPECT_EQ(warning.text(), huge);
    EXPECT_EQ(control->SetWarningMsg(nullptr, &result), S_OK);
    EXPECT_EQ(warning.text(), L"");

    // A null result pointer is refused with E_POINTER before anything else.
    EXPECT_EQ(control->GetMediaID(nullptr), E_POINTER);
    EXPECT_EQ(control->SetLanguage(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(control->get_LastError(nullptr), E_POINTER);
}

// The rest of the bad input, one table each: every member with a null result pointer
// (refused before anything is done), the text members through IDispatch with 1 MiB of
// text and without their argument (as a script may hand them over), and key files that
// hold no key. The key and its file stay as they were.
TEST_F(EarlyBoundTest, BadInputOfEveryMemberLeavesTheKeyAlone)
{
    auto key = test::VirtualKeys::makeKey("SN", "D");
    key.languageIndex = 4;
    keys.plug(1, key);
    // The call log is cleared so that only calls made by the loop below are counted.
    keys.clearLogs();
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> nullResults = {
        { "GetMediaID", [&] { return control->GetMediaID(nullptr); } },
        { "GetVersion", [&] { return control->GetVersion(nullptr); } },
        { "GetCSPInfo", [&] { return control->GetCSPInfo(bstr(L"SN").get(), nullptr); } },
        { "RegisterCert", [&] { return control->RegisterCert(nullptr); } },
        { "CustInitCard", [&] { return control->CustInitCard(nullptr); } },
        { "ChangePin", [&] { return control->ChangePin(nullptr); } },
        { "GetCharsetList", [&] { return control->GetCharsetList(nullptr); } },
        { "GetLanguageList", [&] { return control->GetLanguageList(nullptr); } },
        { "SetLanguage", [&] { return control->SetLanguage(bstr(L"en_US").get(), nullptr); } },
        { "SetWarningMsg", [&] { return control->SetWarningMsg(bstr(L"x").get(), nullptr); } },
        { "UnRegisterCert", [&] { return control->UnRegisterCert(nullptr); } },
        { "CustCheckAndInitCard", [&] { return control->CustCheckAndInitCard(nullptr); } },
        { "LastError", [&] { return control->get_LastError(nullptr); } },
    };
    for (const auto& [name, call] : nullResults)
        EXPECT_EQ(call(), E_POINTER) << name;
    // Every member refused its null pointer without a single call reaching the key.
    EXPECT_TRUE(keys.calls().empty()) << "no member went to the key";

    test::SavedValue version { HKEY_LOCAL_MACHINE, test::kControlKeyPath, L"version" };
    version.setText(L"1.0.0.6");
    test::SavedValue warning { HKEY_CURRENT_USER, test::kControlKeyPath, L"WarningMsg" };
    warning.setText(L"before");
    const std::wstring huge(512 * 1024, L'x'); // 1 MiB of text
    const struct {
        DISPID id;
        bool withText;
        HRESULT hr;
        LONG code; // the exception's code when hr is DISP_E_EXCEPTION
        std::wstring result; // text result, or the number as text
        std::wstring warningAfter;
    } dispatched[] = {
        { 7, true, S_OK, 0, L"Korvanet Quill CSP PLWBank v1.0||1.0.0.6", L"before" },
        { 16, true, DISP_E_EXCEPTION, -106, L"", L"before" },
        { 17, true, S_OK, 0, L"0", huge },
        { 16, false, DISP_E_BADPARAMCOUNT, 0, L"", huge },
        { 17, false, DISP_E_BADPARAMCOUNT, 0, L"", huge },
    };
    for (const auto& d : dispatched) {
        SCOPED_TRACE(testing::Message() << "DISPID " << d.id << (d.withText ? " with text" : " without"));
        // The argument is built for every row but handed over only when withText is set; the BSTR
        // is freed by `text`, never by Invoke.
        unique_bstr text = bstr(huge);
        VARIANT argument;
        argument.vt = VT_BSTR;
        argument.bstrVal = text.get();
        // One positional argument or none, and no named arguments.
        DISPPARAMS parameters { &argument, nullptr, d.withText ? 1u : 0u, 0 };
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception {};
        EXPECT_EQ(control->Invoke(d.id, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, &exception,
                      nullptr),
            d.hr);
        if (d.hr == DISP_E_EXCEPTION) {
            EXPECT_EQ(exception.scode, static_cast<SCODE>(d.code));
        }
        if (d.hr == S_OK) {
            VARIANT asText;
            VariantInit(&asText);
            // Makes text and number results comparable: SetWarningMsg's 0 becomes "0".
            ASSERT_EQ(VariantChangeType(&asText, &result, 0, VT_BSTR), S_OK);
            EXPECT_EQ(std::wstring(asText.bstrVal, SysStringLen(asText.bstrVal)), d.result);
            VariantClear(&asText);
        }
        VariantClear(&result);
        // Freed even when Invoke filled nothing; SysFreeString does nothing on null.
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrHelpFile);
        EXPECT_EQ(warning.text(), d.warningAfter);
    }
    EXPECT_EQ(keys.read(1).languageIndex, 4) << "no language written to the key";

    // Key files that are no key: the control sees none, and the files stay as they were.
    keys.pull(1);
    // 2u << 20 is 2 MiB of '#' after a valid header, so the file is well over 1 MiB.
    const std::string tooLong = "serial=SN\ndevice=D\n" + std::string(2u << 20, '#');
    const struct {
        const char* name;
        const wchar_t* file;
        std::string bytes;
    } files[] = {
        { "binary bytes", L"slot1.key", std::string("\xFF\xFE\x00serial=\x01\n", 13) },
        { "no device", L"slot1.key", "serial=SN\n" },
        { "over 1 MiB", L"slot1.key", tooLong },
        { "a slot number beyond the slots", L"slot99999999999.key", "serial=SN\ndevice=D\n" },
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        keys.writeRaw(f.file, f.bytes);
        unique_bstr serial;
        EXPECT_EQ(control->GetMediaID(serial.put()), kNoKey);
        EXPECT_EQ(lastError(), -102);
        std::string left;
        {
            const z7::unique_file file(CreateFileW((keys.folder() + L"\\" + f.file).c_str(),
                GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(file);
            // One byte more than was written, so a file that grew would show as a longer string.
            left.resize(f.bytes.size() + 1);
            DWORD read = 0;
            ReadFile(file.get(), left.data(), static_cast<DWORD>(left.size()), &read, nullptr);
            left.resize(read);
        }
        EXPECT_EQ(left, f.bytes) << "the file was changed";
        DeleteFileW((keys.folder() + L"\\" + f.file).c_str());
    }
    // A folder where a key file would be, beside a key.
    CreateDirectoryW((keys.folder() + L"\\slot1.key").c_str(), nullptr);
    keys.plug(2, key);
    unique_bstr serial;
    // The control skips the folder and reports the key in slot 2.
    EXPECT_EQ(control->GetMediaID(serial.put()), S_OK);
    EXPECT_STREQ(serial.get(), L"SN");
}

TEST_F(EarlyBoundTest, ModuleUnloadsWithItsProviderBindingOnceNothingHoldsIt)
{
    auto key = test::VirtualKeys::makeKey("SN", "QT06");
    key.containers.push_back(
        { "PLW-RSA-0006", { { 1, 2 }, test::readFixture(L"rsa1024.der") }, {} });
    keys.plug(1, key);
    LONG result = 1;
    // A full register and unregister cycle, so the provider has been used once.
    ASSERT_EQ(control->RegisterCert(&result), S_OK);
    ASSERT_EQ(control->UnRegisterCert(&result), S_OK);
    EXPECT_NE(GetModuleHandleW(L"plw_qmxusbkey.dll"), nullptr);
    // The provider module stays loaded while the control is alive, bound on its first use.
    EXPECT_NE(GetModuleHandleW(L"Z7CSP_PLW.dll"), nullptr) << "bound on first use";
    EXPECT_EQ(GetModuleHandleW(L"Z7Token_PLW.dll"), nullptr) << "released after every call";
    control.reset();
    // With a delay of 0, COM unloads at once each module that reports it can be unloaded; both
    // modules must then be gone.
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(GetModuleHandleW(L"plw_qmxusbkey.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"Z7CSP_PLW.dll"), nullptr);
}
