#include "pin_dialog.h"

#include "dialog_support.h"
#include "key_tables.h"
#include "pad_language.h"
#include "pad_strings.h"
#include "pad_texts.h"
#include "pinpad_resource.h"
#include "window_layout.h"

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace z7::pinpad {
namespace {

constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT kIdleCheckMs = 1000;
constexpr std::array<int, 3> kCaptions = { IDC_PIN_CAPTION1, IDC_PIN_CAPTION2, IDC_PIN_CAPTION3 };
constexpr std::array<int, 3> kEdits = { IDC_PIN_EDIT1, IDC_PIN_EDIT2, IDC_PIN_EDIT3 };

// Captions of the fields a use type asks for, top to bottom.
std::vector<const wchar_t*> fieldCaptions(PadUseType use)
{
    switch (use) {
    case PadUseChangePin:
        return { L"PAD_OLD_PIN", L"PAD_NEW_PIN", L"PAD_CONFIRM_PIN" };
    case PadUseInitDevice:
        return { L"PAD_NEW_PIN", L"PAD_CONFIRM_PIN" };
    default:
        return { L"PAD_PIN" };
    }
}

// A number below `bound` from the system's random source.
std::uint32_t randomBelow(std::uint32_t bound)
{
    static std::mt19937 fallback(GetTickCount());
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        std::uint32_t value = 0;
        if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                BCRYPT_USE_SYSTEM_PREFERRED_RNG)
            != 0)
            value = static_cast<std::uint32_t>(fallback());
        if (value < limit)
            return value % bound;
    }
}

enum class FieldState { Empty, Valid, BadLength, BadCharacters };

class PinDialog {
public:
    PinDialog(const PinRequest& request, EnteredPins& pins)
        : request_(request)
        , pins_(pins)
        , captions_(fieldCaptions(request.use))
    {
    }

    PromptEnd run()
    {
        const INT_PTR ended = DialogBoxParamW(moduleInstance(), MAKEINTRESOURCEW(IDD_PIN_ENTRY),
            ownerWindow(), &PinDialog::procedure, reinterpret_cast<LPARAM>(this));
        return ended == -1 ? PromptEnd::Cancelled : end_;
    }

private:
    static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            return reinterpret_cast<PinDialog*>(lParam)->initialise(dialog);
        }
        auto* self = reinterpret_cast<PinDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (!self)
            return FALSE;
        switch (message) {
        case WM_COMMAND:
            self->command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_TIMER:
            if (wParam == kIdleTimer && GetTickCount64() - self->lastActivity_ >= kIdleTimeoutMs)
                self->finish(PromptEnd::TimedOut);
            return TRUE;
        default:
            return FALSE;
        }
    }

    std::size_t fields() const { return captions_.size(); }
    HWND edit(std::size_t i) const { return GetDlgItem(dialog_, kEdits[i]); }

    BOOL initialise(HWND dialog)
    {
        dialog_ = dialog;
        setPadText(dialog, titleTextKey(request_.use));
        for (std::size_t i = 0; i < kEdits.size(); ++i) {
            if (i < fields()) {
                setPadItemText(dialog, kCaptions[i], captions_[i]);
                SendMessageW(edit(i), EM_LIMITTEXT, request_.maxLength, 0);
            } else {
                ShowWindow(GetDlgItem(dialog, kCaptions[i]), SW_HIDE);
                ShowWindow(edit(i), SW_HIDE);
            }
        }
        SetDlgItemTextW(dialog, IDC_PIN_HINT,
            fillLengthHint(padText(L"PAD_LENGTH_HINT"), request_.minLength, request_.maxLength)
                .c_str());
        setPadItemText(dialog, IDOK, L"PAD_OK");
        setPadItemText(dialog, IDCANCEL, L"PAD_CANCEL");
        createKeys();
        layout();
        layOutFor(dialog, currentLanguage());
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(dialog);
        lastActivity_ = GetTickCount64();
        SetTimer(dialog, kIdleTimer, kIdleCheckMs, nullptr);
        target_ = edit(0);
        SetFocus(target_);
        return FALSE; // the focus is set
    }

    void createKeys()
    {
        if (!request_.keys || pad_key::count(request_.keys) == 0)
            return;
        keys_ = shuffledKeys(request_.keys, randomBelow);
        const auto font = SendMessageW(dialog_, WM_GETFONT, 0, 0);
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            HWND button = CreateWindowExW(0, L"BUTTON", keyLabel(keys_[i]).c_str(),
                WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, dialog_,
                reinterpret_cast<HMENU>(IDC_PIN_FIRST_KEY + i), moduleInstance(), nullptr);
            SendMessageW(button, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
        }
    }

    std::wstring keyLabel(const PadKey& key) const
    {
        if (const char* shifted = shiftedText(key); shifted && caps_)
            return std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(shifted[0])));
        if (const wchar_t* textKey = labelTextKey(key))
            return padText(textKey);
        if (!shiftedText(key) && labelKind(key) != 0)
            return std::wstring();
        if (key.code < 16 || key.code > 239)
            return std::wstring();
        if (key.code == '&')
            return L"&&";
        return std::wstring(1, static_cast<wchar_t>(key.code));
    }

    void relabelKeys()
    {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (shiftedText(keys_[i]))
                SetDlgItemTextW(
                    dialog_, static_cast<int>(IDC_PIN_FIRST_KEY + i), keyLabel(keys_[i]).c_str());
    }

    void layout()
    {
        const RECT unit = dialogRect(dialog_, 0, 0, 4, 4);
        const auto x = [&](int dlu) { return MulDiv(dlu, unit.right, 4); };
        const auto y = [&](int dlu) { return MulDiv(dlu, unit.bottom, 4); };
        const int margin = x(7), top = y(7), gapX = x(4), gapY = y(4);
        const int captionWidth = x(70), editWidth = x(120), rowHeight = y(14), textHeight = y(9);
        const int buttonWidth = x(50), buttonHeight = y(14);

        int columns = 0, rows = 0;
        for (const PadKey& key : keys_) {
            columns = std::max(columns, key.column + (key.span & 0x0F) + 1);
            rows = std::max(rows, key.row + (key.span >> 4) + 1);
        }
        const int keyWidth = request_.keyWidth, keyHeight = request_.keyHeight;
        const int width = std::max(captionWidth + gapX + editWidth, columns * keyWidth);

        int at = top;
        for (std::size_t i = 0; i < fields(); ++i) {
            const int left = margin + captionWidth + gapX;
            placeItem(dialog_, kCaptions[i],
                { margin, at + (rowHeight - textHeight) / 2, left - gapX, at + rowHeight });
            placeItem(dialog_, kEdits[i], { left, at, margin + width, at + rowHeight });
            at += rowHeight + gapY;
        }
        placeItem(dialog_, IDC_PIN_HINT, { margin, at, margin + width, at + textHeight });
        at += textHeight + gapY / 2;
        placeItem(dialog_, IDC_PIN_STATUS, { margin, at, margin + width, at + textHeight });
        at += textHeight + gapY;
        if (!keys_.empty()) {
            const int left = margin + (width - columns * keyWidth) / 2;
            for (std::size_t i = 0; i < keys_.size(); ++i) {
                const PadKey& key = keys_[i];
                const int l = left + key.column * keyWidth, t = at + key.row * keyHeight;
                placeItem(dialog_, static_cast<int>(IDC_PIN_FIRST_KEY + i),
                    { l, t, l + ((key.span & 0x0F) + 1) * keyWidth,
                        t + ((key.span >> 4) + 1) * keyHeight });
            }
            at += rows * keyHeight + gapY;
        }
        const int right = margin + width;
        placeItem(dialog_, IDOK,
            { right - 2 * buttonWidth - gapX, at, right - buttonWidth - gapX, at + buttonHeight });
        placeItem(dialog_, IDCANCEL, { right - buttonWidth, at, right, at + buttonHeight });
        at += buttonHeight + top;
        sizeAndPlace(dialog_, width + 2 * margin, at, request_.windowX, request_.windowY);
    }

    // Reads one field's PIN bytes (printable ASCII only); the wide copy is wiped.
    FieldState readField(std::size_t i, PinBuffer& out) const
    {
        out.wipe();
        std::array<wchar_t, kPadPinCapacity + 2> text {};
        std::array<std::uint8_t, kPadPinCapacity> bytes {};
        const int n = GetWindowTextW(edit(i), text.data(), static_cast<int>(text.size()));
        FieldState state = FieldState::Valid;
        if (n <= 0)
            state = FieldState::Empty;
        else if (n > request_.maxLength)
            state = FieldState::BadLength;
        for (int c = 0; state != FieldState::BadLength && c < n; ++c) {
            if (text[c] < 0x20 || text[c] > 0x7E)
                state = FieldState::BadCharacters;
            bytes[c] = static_cast<std::uint8_t>(text[c]);
        }
        if (state == FieldState::Valid && n < request_.minLength)
            state = FieldState::BadLength;
        if (state == FieldState::Valid)
            out.assign(bytes.data(), static_cast<std::size_t>(n));
        secureWipe(text.data(), sizeof text);
        secureWipe(bytes.data(), sizeof bytes);
        return state;
    }

    // Enables OK when every field holds a usable PIN; tells about characters a PIN
    // cannot hold.
    bool refresh()
    {
        bool complete = true, badCharacters = false;
        PinBuffer scratch;
        for (std::size_t i = 0; i < fields(); ++i) {
            const FieldState state = readField(i, scratch);
            complete = complete && state == FieldState::Valid;
            badCharacters = badCharacters || state == FieldState::BadCharacters;
        }
        EnableWindow(GetDlgItem(dialog_, IDOK), complete);
        if (badCharacters)
            setStatus(L"PAD_BAD_CHARS");
        return complete;
    }

    void setStatus(const wchar_t* key)
    {
        SetDlgItemTextW(dialog_, IDC_PIN_STATUS, key ? padText(key).c_str() : L"");
    }

    // Overwrites a field's text in place before emptying it.
    void scrub(HWND field)
    {
        scrubbing_ = true;
        if (const int n = GetWindowTextLengthW(field); n > 0)
            SetWindowTextW(field, std::wstring(static_cast<std::size_t>(n), L'*').c_str());
        SetWindowTextW(field, L"");
        SendMessageW(field, EM_EMPTYUNDOBUFFER, 0, 0);
        scrubbing_ = false;
    }

    void accept()
    {
        if (!refresh()) {
            MessageBeep(MB_ICONWARNING);
            return;
        }
        std::array<PinBuffer, 3> entered;
        for (std::size_t i = 0; i < fields(); ++i)
            readField(i, entered[i]);
        // The last two fields of change and initialise are the new PIN and its repetition.
        if (fields() >= 2) {
            const PinBuffer& fresh = entered[fields() - 2];
            const PinBuffer& again = entered[fields() - 1];
            if (fresh.size() != again.size()
                || !std::equal(fresh.data(), fresh.data() + fresh.size(), again.data())) {
                scrub(edit(fields() - 2));
                scrub(edit(fields() - 1));
                refresh();
                setStatus(L"PAD_MISMATCH");
                target_ = edit(fields() - 2);
                SetFocus(target_);
                return;
            }
        }
        pins_.first.assign(entered[0].data(), entered[0].size());
        if (request_.use == PadUseChangePin)
            pins_.second.assign(entered[1].data(), entered[1].size());
        finish(PromptEnd::Entered);
    }

    void finish(PromptEnd end)
    {
        if (ended_)
            return;
        ended_ = true;
        end_ = end;
        KillTimer(dialog_, kIdleTimer);
        for (std::size_t i = 0; i < kEdits.size(); ++i)
            scrub(edit(i));
        EndDialog(dialog_, 1);
    }

    void pressKey(std::size_t index)
    {
        const PadKey& key = keys_[index];
        const bool closingKeys = (request_.flags & kPadFlagCloseKeys) != 0;
        switch (key.code) {
        case pad_key::Enter:
            if (closingKeys)
                accept();
            break;
        case pad_key::Cancel:
            if (closingKeys)
                finish(PromptEnd::Cancelled);
            break;
        case pad_key::Back: {
            DWORD from = 0, to = 0;
            SendMessageW(
                target_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            if (from == to && from > 0)
                SendMessageW(target_, EM_SETSEL, from - 1, to);
            SendMessageW(target_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
            break;
        }
        case pad_key::Clear:
            scrub(target_);
            setStatus(nullptr);
            refresh();
            break;
        case pad_key::CapsSwitch:
            caps_ = !caps_;
            relabelKeys();
            break;
        default:
            if (key.code >= 16 && key.code <= 239) {
                const char* shifted = shiftedText(key);
                const wchar_t typed[2]
                    = { static_cast<wchar_t>(
                            caps_ && shifted ? static_cast<unsigned char>(shifted[0]) : key.code),
                          0 };
                SendMessageW(target_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(typed));
            }
            break;
        }
        if (!ended_)
            SetFocus(target_);
    }

    void command(int id, int code, HWND control)
    {
        if (ended_)
            return;
        if (std::find(kEdits.begin(), kEdits.end(), id) != kEdits.end()) {
            if (code == EN_SETFOCUS)
                target_ = control;
            if (code == EN_CHANGE && !scrubbing_) {
                lastActivity_ = GetTickCount64();
                setStatus(nullptr);
                refresh();
            }
            return;
        }
        if (code != BN_CLICKED)
            return;
        if (id == IDOK) {
            lastActivity_ = GetTickCount64();
            accept();
        } else if (id == IDCANCEL) {
            finish(PromptEnd::Cancelled);
        } else if (id >= IDC_PIN_FIRST_KEY
            && static_cast<std::size_t>(id - IDC_PIN_FIRST_KEY) < keys_.size()) {
            lastActivity_ = GetTickCount64();
            pressKey(static_cast<std::size_t>(id - IDC_PIN_FIRST_KEY));
        }
    }

    const PinRequest& request_;
    EnteredPins& pins_;
    std::vector<const wchar_t*> captions_;
    std::vector<PadKey> keys_;
    HWND dialog_ = nullptr;
    HWND target_ = nullptr;
    ULONGLONG lastActivity_ = 0;
    bool caps_ = false;
    bool scrubbing_ = false;
    bool ended_ = false;
    PromptEnd end_ = PromptEnd::Cancelled;
};

} // namespace

PromptEnd askPinsInteractively(const PinRequest& request, EnteredPins& pins)
{
    PinDialog dialog(request, pins);
    return dialog.run();
}

} // namespace z7::pinpad
