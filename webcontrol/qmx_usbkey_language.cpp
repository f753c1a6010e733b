// Language, character-set and warning members.
#include "control_session.h"
#include "language_tags.h"
#include "qmx_usbkey.h"
#include "win_handles.h"

namespace z7::web {
namespace {

constexpr KeyOutcome kReadFailed { code::kReadFailed, message::kReadFailed };
constexpr const wchar_t kUserKey[] = L"SoftWare\\Korvanet\\193Z7_PLW";
constexpr const wchar_t kWarningValue[] = L"WarningMsg";

// Reads a 16-bit mask parameter (25 languages, 26 character sets) of the found key.
bool readMask(const KeySession& session, std::uint32_t parameter, std::uint16_t& mask)
{
    // Zeroed first so that a failed read never leaves stale bits in the caller's mask.
    mask = 0;
    return session.token().manTokenParam(session.slot(), parameter, &mask) == token::kOk;
}

// Copies each byte into one wide character, with no code page involved.
std::wstring widenAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool storeWarning(std::wstring_view text)
{
    unique_hkey key;
    // Creates the per-user key when it is missing. KEY_WRITE is all the value write needs.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
            nullptr, key.put(), nullptr)
        != ERROR_SUCCESS)
        return false;
    // A BSTR can carry embedded NULs that a REG_SZ string cannot, so the text is cut at the first
    // one. Example: "ab\0cd" is stored as "ab".
    const std::wstring value(text.substr(0, text.find(L'\0')));
    // The REG_SZ size counts the terminating NUL: "ab" is (2 + 1) * 2 = 6 bytes.
    const std::size_t bytes = (value.size() + 1) * sizeof(wchar_t);
    // RegSetValueExW takes a DWORD size, so a longer value is refused rather than cut.
    if (bytes > MAXDWORD)
        return false;
    return RegSetValueExW(key.get(), kWarningValue, 0, REG_SZ,
               reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(bytes))
        == ERROR_SUCCESS;
}

} // namespace

STDMETHODIMP CQMXUSBKey::GetCharsetList(BSTR* pszList)
{
    return runOnKey(lastError_, pszList,
        [](KeySession& session, com::MemberCall& call) -> std::optional<std::wstring> {
            std::uint16_t mask = 0;
            // On a failed read this member gives nullopt, where GetLanguageList gives an empty
            // string.
            if (!readMask(session, token::kParamCharsetMask, mask)) {
                call.fail(kReadFailed);
                return std::nullopt;
            }
            return widenAscii(charsetList(mask));
        });
}

STDMETHODIMP CQMXUSBKey::GetLanguageList(BSTR* pszList)
{
    return runOnKey(lastError_, pszList,
        [](KeySession& session, com::MemberCall& call) -> std::optional<std::wstring> {
            std::uint16_t mask = 0;
            if (!readMask(session, token::kParamLanguageMask, mask)) {
                call.fail(kReadFailed);
                // The list is handed out also after a failed read (then empty).
                return std::wstring();
            }
            return widenAscii(languageList(mask));
        });
}

STDMETHODIMP CQMXUSBKey::SetLanguage(BSTR szLang, LONG* pulRet)
{
    return runOnKey(lastError_, pulRet, [szLang](KeySession& session, com::MemberCall& call) {
        const std::optional<std::uint16_t> index
            = languageIndexOfTag(narrowThreadAnsi(com::bstrText(szLang)));
        if (!index) {
            call.fail({ code::kBadParameter, message::kBadParameter });
            return;
        }
        // A copy, since manTokenParam takes a pointer to the value.
        std::uint16_t value = *index;
        // A failed write is reported with the same outcome as a failed read.
        if (session.token().manTokenParam(session.slot(), token::kParamLanguage, &value)
            != token::kOk)
            call.fail(kReadFailed);
    });
}

STDMETHODIMP CQMXUSBKey::SetWarningMsg(BSTR szMsg, LONG* pulRet)
{
    if (!pulRet)
        return E_POINTER;
    // Only the registry is touched, not the key, so no key lookup runs.
    com::MemberCall call(CLSID_QMXUSBKey, lastError_);
    if (!storeWarning(com::bstrText(szMsg)))
        call.fail({ code::kOther, message::kOther });
    return call.finish(pulRet);
}

} // namespace z7::web
