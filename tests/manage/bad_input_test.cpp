// Bad input to the management object, one table: every method with a null result
// pointer (refused before the key is looked up), BankLogin's text through IDispatch with
// 1 MiB of text and without it, and a key file that holds no key. Each gives its result,
// and the key and its file stay as they were. (Null, empty and over-long PIN texts of the
// early-bound BankLogin: login_input_test.cpp.)
#include "manage_bench.h"
#include "manage_clients.h"

#include "com_ptr.h"

#include <gtest/gtest.h>

#include <functional>

using namespace z7;
using namespace z7::test;

namespace {

constexpr DISPID kBankLoginId = 4;
constexpr HRESULT kNoKey = static_cast<HRESULT>(-102);

std::string fileBytes(const std::wstring& path)
{
    std::string bytes;
    const unique_file file(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return "<none>";
    bytes.resize(1 << 16);
    DWORD read = 0;
    ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    return bytes;
}

} // namespace

TEST(ManageBadInput, EveryMethodRefusesWhatItCannotTakeAndLeavesTheKeyAlone)
{
    ManageBench bench;
    bench.keys.plug(1, ManageBench::customerKey());
    bench.keys.clearLogs();
    com_ptr<IQMXManage> manage;
    ASSERT_EQ(CoCreateInstance(CLSID_QMXManage, nullptr, CLSCTX_INPROC_SERVER, IID_IQMXManage,
                  reinterpret_cast<void**>(manage.put())),
        S_OK);
    unique_bstr pin;
    *pin.put() = SysAllocString(L"12345678");

    const std::pair<const char*, std::function<HRESULT()>> nullResults[] = {
        { "BankInitUsbkey", [&] { return manage->BankInitUsbkey(nullptr); } },
        { "BankLogin", [&] { return manage->BankLogin(pin.get(), nullptr); } },
        { "GetMediaID", [&] { return manage->GetMediaID(nullptr); } },
        { "BankInitUsbkeyPad", [&] { return manage->BankInitUsbkeyPad(nullptr); } },
    };
    for (const auto& [name, call] : nullResults)
        EXPECT_EQ(call(), E_POINTER) << name;
    EXPECT_TRUE(bench.keys.calls().empty()) << "no method went to the key";

    const std::wstring huge(512 * 1024, L'3'); // 1 MiB of text
    unique_bstr hugeText;
    *hugeText.put() = SysAllocStringLen(huge.data(), static_cast<UINT>(huge.size()));
    for (const bool withText : { true, false }) {
        SCOPED_TRACE(withText ? "1 MiB of text" : "no text");
        VARIANT argument;
        argument.vt = VT_BSTR;
        argument.bstrVal = hugeText.get();
        DISPPARAMS parameters { &argument, nullptr, withText ? 1u : 0u, 0 };
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception {};
        const HRESULT hr = manage->Invoke(
            kBankLoginId, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, &exception, nullptr);
        if (withText) {
            EXPECT_EQ(hr, DISP_E_EXCEPTION);
            EXPECT_EQ(exception.scode, static_cast<SCODE>(-106)) << "refused";
        } else {
            EXPECT_EQ(hr, DISP_E_BADPARAMCOUNT);
        }
        VariantClear(&result);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrHelpFile);
    }
    EXPECT_TRUE(bench.keys.calls().empty()) << "no PIN went to the key";
    EXPECT_EQ(bench.keys.read(1).tries, ManageBench::customerKey().tries) << "no try was spent";

    // A key file that holds no key: no key for the object, and the file as it was.
    bench.keys.pull(1);
    const std::string garbage("\xFF\xFEserial=\x01\ndevice\n", 18);
    bench.keys.writeRaw(L"slot1.key", garbage);
    unique_bstr serial;
    EXPECT_EQ(manage->GetMediaID(serial.put()), kNoKey);
    EXPECT_EQ(serial.get(), nullptr);
    EXPECT_EQ(fileBytes(bench.keys.folder() + L"\\slot1.key"), garbage);
    SetErrorInfo(0, nullptr);
}
