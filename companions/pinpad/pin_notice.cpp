/*
 * Turns a PinNotice into text of the language in force and presents it. tellUser takes the caption
 * from the PIN entry's title for the use type and always writes the notice line to shown.log. A
 * message window appears only outside scripted mode.
 */
#include "pin_notice.h"

#include "pad_strings.h"
#include "pad_texts.h"
#include "small_dialogs.h"
#include "vkey_store.h"

namespace z7::pinpad {
namespace {

const char* kindName(PinNoticeKind kind)
{
    switch (kind) {
    case PinNoticeKind::WrongPin:
        return "wrong-pin";
    case PinNoticeKind::NowLocked:
        return "now-locked";
    default:
        // The default branch covers Locked.
        return "locked";
    }
}

std::string noticeLine(
    const PinNotice& notice, const std::wstring& caption, const std::wstring& text)
{
    return std::string("notice\tkind=") + kindName(notice.kind)
        + "\ttries=" + std::to_string(notice.triesLeft)
        + "\tcaption=" + logValue(vkey::narrow(caption)) + "\ttext=" + logValue(vkey::narrow(text));
}

} // namespace

std::wstring noticeText(const PinNotice& notice)
{
    switch (notice.kind) {
    case PinNoticeKind::WrongPin:
        // Only the wrong-PIN text takes a number: the tries left.
        return fillNumbers(padText(L"PAD_WRONG_PIN"), { notice.triesLeft });
    case PinNoticeKind::NowLocked:
        return padText(L"PAD_NOW_LOCKED");
    default:
        return padText(L"PAD_LOCKED");
    }
}

void tellUser(PadUseType use, const PinNotice& notice)
{
    const std::wstring caption = padText(titleTextKey(use));
    const std::wstring text = noticeText(notice);
    vkey::logShown(noticeLine(notice, caption, text));
    if (!vkey::scriptedMode())
        showMessage(caption, text, false);
}

} // namespace z7::pinpad
