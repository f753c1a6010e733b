// CPadIndicatorEX: the web control's own soft keyboard for the key's PIN. A modal,
// topmost dialog with a PIN entry panel (label, secure PIN field, keyboard toggle, OK,
// Cancel and a PIN strength indicator) above a grid of key buttons built from a layout
// table. Digit and letter keys get a new arrangement, drawn from the system's
// cryptographic random source, every time the keyboard is shown. When the user
// confirms, the pad checks the PIN's length, hands it to the caller's verification
// function and, on a wrong PIN, shows the tries left and asks again.
#pragma once

#include "pad_entry_rules.h"
#include "pad_records.h"
#include "pad_shuffle.h"
#include "secure_edit.h"
#include "token_abi.h"
#include "win_handles.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace z7::web {

// The verification callback: (verify argument 1, verify argument 2, PIN, PIN length).
using PadVerifyFn = QuillT_Login_fn;

// Closes the pad with result 0.
inline constexpr UINT WM_PADCLOSE = 2034;

// Control identifiers of the pad's windows.
namespace pad_control {
inline constexpr int kKeyFirst = 3000; // key button of table index i: 3000 + i
inline constexpr int kOk = 3531;
inline constexpr int kCancel = 3532;
inline constexpr int kToggle = 3533;
inline constexpr int kField = 3534;
inline constexpr int kPinLabel = 3538;
inline constexpr int kStrengthCaption = 3541;
inline constexpr int kStrengthValue = 3542;
} // namespace pad_control

// The installation's pictures of the keyboard toggle button.
inline constexpr const wchar_t kToggleUpBitmap[] = L"\\res\\KeyBoard_UP.bmp";
inline constexpr const wchar_t kToggleSelectedBitmap[] = L"\\res\\Keyboard_Sel.bmp";

class CPadIndicatorEX {
public:
    // `parent` owns the pad's window (may be null).
    explicit CPadIndicatorEX(HWND parent);
    ~CPadIndicatorEX();
    CPadIndicatorEX(const CPadIndicatorEX&) = delete;
    CPadIndicatorEX& operator=(const CPadIndicatorEX&) = delete;

    // Runs one PIN entry with the built-in table `layout` on `block`; `infoOwner` owns
    // the wrong-PIN and blocked messages. `stored` is only kept. Returns 0 (the PIN is in
    // the block), -100 cancelled, the verification's non-zero result, or -1 when the
    // window cannot be shown. Every non-zero result leaves both PIN fields zeroed.
    std::int32_t Run(
        HWND stored, PadVerifyFn verify, std::uint32_t layout, PadParam* block, HWND infoOwner);

    // The pad's window while it is shown, else null.
    HWND GetSafeHwnd() const { return m_hWnd; }

private:
    static constexpr int kPadMarginTop = 10;

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam);
    INT_PTR ShowModal();
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void OnInitDialog();
    void BuildPanel(int& width);
    void OnCommand(int id, int notification, HWND from);
    void OnKey(std::size_t position, HWND from);
    void OnOk();
    void ToggleKeyboard();
    void ShowKeys();
    void DestroyKeys();
    void ToggleUpperCase();
    void RefreshStrength();
    void DrawToggle(const DRAWITEMSTRUCT& item);
    void ResizeClient(int width, int height);
    void CentreWindow();
    void FocusField();
    void WipePins();

    std::wstring LabelOf(const PadKey& face) const;
    const PadKey& FaceOf(std::size_t position) const;
    HWND AddChild(const wchar_t* windowClass, const std::wstring& text, DWORD style, int x, int y,
        int width, int height, int id);

    HWND m_hParent;
    HWND m_hWnd = nullptr;
    HWND m_hStored = nullptr;
    HWND m_hInfoOwner = nullptr;
    PadVerifyFn m_verify = nullptr;
    PadParam* m_block = nullptr;
    const PadKey* m_table = nullptr;
    std::size_t m_count = 0;
    PinLimits m_limits;

    int m_keyboardTop = kPadMarginTop;
    int m_panelWidth = 0;
    RECT m_compact {};
    bool m_keyboardShown = false;
    bool m_upper = false;
    HWND m_target = nullptr;
    HFONT m_font = nullptr;

    std::unique_ptr<CSecureEditEx> m_edit;
    HWND m_toggle = nullptr;
    unique_gdi<HBITMAP> m_toggleUp;
    unique_gdi<HBITMAP> m_toggleSelected;
    std::vector<HWND> m_keys;
    PadShuffle m_shuffle;
};

} // namespace z7::web
