// What BankLogin makes of the text it is given: the bytes of the text in the calling
// thread's ANSI code page, the default PIN for an empty or null text, and a refusal
// (-106, the key untouched) for text that would not reach the key unchanged.
#include "manage_bench.h"
#include "manage_clients.h"

#include "com_ptr.h"

#include <gtest/gtest.h>

using namespace z7::test;

namespace {

constexpr LCID kUsEnglish = 0x0409; // code page 1252
constexpr LCID kSimplifiedChinese = 0x0804; // code page 936
// "密码" in GBK.
constexpr char kMimaGbk[] = "\xC3\xDC\xC2\xEB";

// Sets the thread locale for the object's lifetime and restores the previous one in the
// destructor, so one case's code page never reaches the next. Copying is deleted so the restore
// happens only once.
class ThreadLocale {
public:
    explicit ThreadLocale(LCID locale)
        : previous_(GetThreadLocale())
    {
        SetThreadLocale(locale);
    }
    ~ThreadLocale() { SetThreadLocale(previous_); }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    LCID previous_;
};

struct LoginCall {
    HRESULT hr = E_UNEXPECTED;
    // Starts at a value no case expects, so a result the method never wrote fails the comparison.
    LONG result = 0x5A5A5A5A;
};

// `text` null: a null BSTR.
LoginCall login(const std::wstring* text)
{
    // Each call creates its own object. If creation fails, the call keeps E_UNEXPECTED and the
    // sentinel result.
    LoginCall call;
    z7::com_ptr<IQMXManage> manage;
    EXPECT_EQ(CoCreateInstance(CLSID_QMXManage, nullptr, CLSCTX_INPROC_SERVER, IID_IQMXManage,
                  reinterpret_cast<void**>(manage.put())),
        S_OK);
    if (!manage)
        return call;
    z7::unique_bstr pin;
    // Without text the BSTR stays null. With text, the explicit length keeps every code unit,
    // unpaired surrogates included.
    if (text)
        *pin.put() = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    call.hr = manage->BankLogin(pin.get(), &call.result);
    return call;
}

std::string repeated(const std::string& unit, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

std::wstring repeated(const std::wstring& unit, std::size_t times)
{
    std::wstring out;
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace

TEST(ManageLoginInput, AcceptedTextReachesTheKeyAsItsCodePageBytes)
{
    struct Case {
        const char* name;
        LCID locale;
        std::optional<std::wstring> text; // nullopt: a null BSTR
        std::string keyPin;
    } cases[] = {
        { "null text is the default PIN", kUsEnglish, std::nullopt, "52525252" },
        { "64 bytes", kUsEnglish, repeated(L"3", 64), repeated("3", 64) },
        { "Latin-1 letters", kUsEnglish, L"\u00FCber1234",
            "\xFC"
            "ber1234" },
        { "Chinese in code page 936", kSimplifiedChinese,
            L"\u5BC6\u7801"
            L"1234",
            std::string(kMimaGbk) + "1234" },
        { "32 double-byte characters are 64 bytes", kSimplifiedChinese, repeated(L"\u5BC6", 32),
            repeated("\xC3\xDC", 32) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManageBench bench;
        // The key's PIN is set to the bytes the text should become, with 3 tries left.
        bench.keys.plug(1, [&] {
            auto key = ManageBench::customerKey();
            key.pin = c.keyPin;
            key.tries = 3;
            return key;
        }());
        const ThreadLocale locale(c.locale);
        const LoginCall call = login(c.text ? &*c.text : nullptr);
        EXPECT_EQ(call.hr, S_OK);
        EXPECT_EQ(call.result, 0);
        // The count returns to 6 only through a successful login.
        EXPECT_EQ(bench.keys.read(1).tries, 6) << "the right PIN reached the key";
        // Exactly one login reaches the key after the lookup, and its length is counted in bytes:
        // 32 double-byte characters give length=64.
        EXPECT_EQ(bench.keys.calls(),
            ManageBench::lookupThen(
                { "QuillT_Login slot=1 user=2 length=" + std::to_string(c.keyPin.size()) }));
    }
}

TEST(ManageLoginInput, TextThatWouldNotReachTheKeyUnchangedIsRefusedAndCostsNoTry)
{
    struct Case {
        const char* name;
        LCID locale;
        std::wstring text;
    } cases[] = {
        { "65 bytes", kUsEnglish, repeated(L"3", 65) },
        { "1 MiB", kUsEnglish, repeated(L"3", 1u << 20) },
        { "33 double-byte characters are 66 bytes", kSimplifiedChinese, repeated(L"\u5BC6", 33) },
        { "Chinese outside code page 936's locale", kUsEnglish,
            L"\u5BC6\u7801"
            L"1234" },
        { "a letter 1252 would only approximate", kUsEnglish, L"1234\u0101678" },
        { "an unpaired surrogate", kUsEnglish,
            L"1234\xD800"
            L"5678" },
        { "an unpaired surrogate in 936", kSimplifiedChinese,
            L"1234\xDC00"
            L"5678" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManageBench bench;
        // The unchanged customer key starts with the 6 tries that the check below expects to find
        // again.
        bench.keys.plug(1, ManageBench::customerKey());
        const ThreadLocale locale(c.locale);
        const LoginCall call = login(&c.text);
        // The refusal comes back both as the HRESULT and in the result argument.
        EXPECT_EQ(call.hr, static_cast<HRESULT>(-106));
        EXPECT_EQ(call.result, -106) << "the refusal is the method's own result";
        EXPECT_EQ(bench.keys.read(1).tries, 6);
        // No call reached the key, so no try was spent.
        EXPECT_TRUE(bench.keys.calls().empty());
    }
}
