// The key frame of the control's members and the text conversions they share: the
// token library and the PIN pad's dialog function are bound for one call; narrow text
// from the key is widened, and a page's text narrowed, with the calling thread's ANSI
// code page.
#pragma once

#include "key_session.h"
#include "member_call.h"

#include <string>
#include <string_view>

namespace z7::web {

inline KeySession::Modules controlModules() { return { kTokenModuleName, kPinpadModuleName }; }

// The single-key lookup of a member. On failure the code is recorded in the call and
// the libraries are released: the member then returns call.finish() at once, without
// writing its result.
bool findControlKey(KeySession& session, com::MemberCall& call);

std::wstring widenThreadAnsi(std::string_view text);
std::string narrowThreadAnsi(std::wstring_view text);

} // namespace z7::web
