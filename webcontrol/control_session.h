// The key frame of the control's members and the text conversions they share: the
// token library and the PIN pad's dialog function are bound for one call; narrow text
// from the key is widened, and a page's text narrowed, with the calling thread's ANSI
// code page.
#pragma once

#include "key_session.h"
#include "member_call.h"
#include "plw_qmxusbkey.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace z7::web {

inline KeySession::Modules controlModules() { return { kTokenModuleName, kPinpadModuleName }; }

// The frame of a member that works on the one key. LastError is reset and the key looked
// up; a failed lookup ends the call at once with its code, the answer untouched.
// Otherwise `work(session, call)` runs and the libraries are released. A member that
// answers with a LONG then gets the code stored in it and reported. A member that answers
// with text has `work` return the text to hand out (nullopt: none), which is handed out
// after the release; a failed call then reports its code, else the hand-out's result is
// returned. What must stay until after the report (the PIN pad library) the member
// declares before calling this.
template <typename Answer, typename Work>
HRESULT runOnKey(std::int32_t& lastError, Answer* answer, Work work)
{
    if (!answer)
        return E_POINTER;
    com::MemberCall call(CLSID_QMXUSBKey, lastError);
    KeySession session(controlModules());
    if (!com::findKey(session, call))
        return call.finish();
    if constexpr (std::is_same_v<Answer, LONG>) {
        work(session, call);
        session.release();
        return call.finish(answer);
    } else {
        const std::optional<std::wstring> text = work(session, call);
        session.release();
        const HRESULT handedOut = text ? com::handOutBstr(*text, answer) : S_OK;
        if (call.failed())
            return call.finish();
        return handedOut;
    }
}

std::wstring widenThreadAnsi(std::string_view text);
std::string narrowThreadAnsi(std::wstring_view text);

} // namespace z7::web
