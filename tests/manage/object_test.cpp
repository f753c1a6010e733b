// The management object's COM identity: the interfaces it answers, error information,
// object safety, IDispatch from the registered type library, aggregation, and the
// module's provider binding.
#include "manage_clients.h"

#include "com_aggregator.h"
#include "com_ptr.h"
#include "win_handles.h"

#include <objsafe.h>
#include <ocidl.h>

#include <gtest/gtest.h>

using namespace z7::test;
using z7::com_ptr;

namespace {

// Uses EXPECT rather than ASSERT so that it can return a null pointer on failure. Callers assert
// on the result.
com_ptr<IUnknown> createManage()
{
    com_ptr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_QMXManage, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(object.put())),
        S_OK);
    return object;
}

using CanUnload = HRESULT(WINAPI*)();

// Asks the loaded server whether it can be unloaded, as COM does from time to time: with
// no object alive it drops what it keeps (type information, provider binding).
HRESULT askToUnload(HMODULE module)
{
    // A missing export gives E_UNEXPECTED instead of a null call.
    const auto canUnload = z7::procAddress<CanUnload>(module, "DllCanUnloadNow");
    return canUnload ? canUnload() : E_UNEXPECTED;
}

} // namespace

TEST(ManageObject, AnswersItsFourInterfacesWithOneIdentity)
{
    const auto object = createManage();
    ASSERT_TRUE(object);
    // Each supported interface must come back from QueryInterface for IUnknown with the same
    // pointer as the object. This is COM's identity rule.
    for (const IID* iid :
        { &IID_IQMXManage, &IID_IDispatch, &IID_ISupportErrorInfo, &IID_IObjectSafety }) {
        com_ptr<IUnknown> found;
        ASSERT_EQ(object->QueryInterface(*iid, reinterpret_cast<void**>(found.put())), S_OK);
        com_ptr<IUnknown> identity;
        ASSERT_EQ(
            found->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.put())), S_OK);
        EXPECT_EQ(identity.get(), object.get());
    }
    // For interfaces the object does not implement, the out pointer is preset to 1 to prove that
    // the failure sets it to null.
    for (const IID* iid : { &IID_IPersist, &IID_IProvideClassInfo, &IID_IConnectionPointContainer,
             &IID_IClassFactory }) {
        void* found = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->QueryInterface(*iid, &found), E_NOINTERFACE);
        EXPECT_EQ(found, nullptr);
    }

    const auto errors = object.query<ISupportErrorInfo>();
    ASSERT_TRUE(errors);
    // Error information is declared only for the custom interface, not for IDispatch.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IQMXManage), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST(ManageObject, ObjectSafetyReportsAndAcceptsBothScriptingOptions)
{
    com_ptr<IObjectSafety> safety;
    ASSERT_EQ(
        createManage()->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(safety.put())),
        S_OK);
    // The outputs are preset to 9 so the test can see that each call writes them.
    DWORD supported = 9, enabled = 9;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    // 3 is the two objsafe.h options, untrusted caller (1) and untrusted data (2).
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 0u) << "a new object has no option enabled";
    // The options are set through IDispatch and read back through IQMXManage, which shows that
    // both interfaces share one set.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), S_OK);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IQMXManage, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, 3u);
    // A mask of 2 with a value of 0 clears only the data option, leaving 1.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 2, 0), S_OK);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, 1u) << "only the masked option changes";

    // Bit 4 is outside the supported mask, so the call is refused.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4), E_FAIL);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersist, 1, 1), E_NOINTERFACE);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersist, &supported, &enabled), E_NOINTERFACE);
    // On E_NOINTERFACE both outputs are zeroed.
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);
}

TEST(ManageObject, DispatchComesFromTheRegisteredTypeLibraryInEveryLocale)
{
    // Type information an earlier test loaded is dropped, so that the first question
    // below, in locale 0, loads it.
    if (HMODULE loaded = GetModuleHandleW(L"plw_qmxmanage.dll")) {
        // S_OK here also proves that no object from the earlier tests is still alive.
        ASSERT_EQ(askToUnload(loaded), S_OK);
    }
    const auto dispatch = createManage().query<IDispatch>();
    ASSERT_TRUE(dispatch);
    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    const struct {
        const wchar_t* name;
        DISPID id;
    } members[] = { { L"BankInitUsbkey", 3 }, { L"BankLogin", 4 }, { L"GetMediaID", 5 },
        { L"BankInitUsbkeyPad", 6 } };
    // Script hosts ask in their own locale; the library is registered for 0x409 only.
    for (LCID locale : { LCID(0), LCID(0x0409), LCID(0x0804), LCID(LOCALE_USER_DEFAULT) }) {
        for (const auto& member : members) {
            LPOLESTR name = const_cast<LPOLESTR>(member.name);
            DISPID id = 0;
            EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, locale, &id), S_OK) << locale;
            EXPECT_EQ(id, member.id);
        }
    }
    DISPPARAMS none {};
    VARIANT result;
    VariantInit(&result);
    // Dispatch ids 3 to 6 are the four methods. The neighbouring ids 1, 2 and 7 must not resolve
    // in any locale.
    for (DISPID unassigned : { 1, 2, 7 })
        EXPECT_EQ(dispatch->Invoke(unassigned, IID_NULL, 0x0804, DISPATCH_METHOD, &none, &result,
                      nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST(ManageObject, CanBeAggregated)
{
    Aggregator outer;
    void* refused = reinterpret_cast<void*>(1);
    // An aggregated object can be asked only for IUnknown. Any other interface is refused, and the
    // out pointer is set to null.
    EXPECT_EQ(
        CoCreateInstance(CLSID_QMXManage, &outer, CLSCTX_INPROC_SERVER, IID_IQMXManage, &refused),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);

    ASSERT_EQ(CoCreateInstance(CLSID_QMXManage, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(outer.inner.put())),
        S_OK);
    // Creating the inner object does not add to the aggregator's count.
    EXPECT_EQ(outer.references, 1u) << "the inner unknown holds its own count";
    IQMXManage* manage = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IQMXManage, reinterpret_cast<void**>(&manage)), S_OK);
    EXPECT_EQ(outer.references, 2u) << "interfaces count on the aggregator";
    IUnknown* identity = nullptr;
    ASSERT_EQ(manage->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // IUnknown asked for through an inner interface is the outer object, and releasing it lowers
    // the outer count.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    manage->Release();
    EXPECT_EQ(outer.references, 1u);
    // The inner unknown is released last, after every interface taken from it has been released.
    outer.inner.reset();
}

TEST(ManageModule, BindsTheProviderWhenFirstAskedAndFreesItWhenUnloadable)
{
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    // A second load keeps the module in memory while this test reaches its exports directly.
    HMODULE module = LoadLibraryW(managePath().c_str());
    ASSERT_NE(module, nullptr);
    const auto getClassObject = z7::procAddress<GetClassObject>(module, "DllGetClassObject");
    ASSERT_TRUE(getClassObject);

    // With no object alive, the provider library is not loaded.
    ASSERT_EQ(askToUnload(module), S_OK) << "no object of the module lives";
    EXPECT_EQ(GetModuleHandleW(L"Z7CSP_PLW.dll"), nullptr);
    IClassFactory* factory = nullptr;
    // Asking for the class factory is what loads the provider.
    ASSERT_EQ(
        getClassObject(CLSID_QMXManage, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_NE(GetModuleHandleW(L"Z7CSP_PLW.dll"), nullptr);
    // A live factory keeps the module from unloading, so the provider stays loaded.
    EXPECT_EQ(askToUnload(module), S_FALSE);
    EXPECT_NE(GetModuleHandleW(L"Z7CSP_PLW.dll"), nullptr);
    factory->Release();
    // Once the factory is released, the module can unload and the provider is freed.
    EXPECT_EQ(askToUnload(module), S_OK);
    EXPECT_EQ(GetModuleHandleW(L"Z7CSP_PLW.dll"), nullptr);
    // Balances the LoadLibraryW above.
    FreeLibrary(module);
}
