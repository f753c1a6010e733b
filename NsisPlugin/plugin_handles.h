// Owning types for the Win32 resources the plug-in acquires, so that every path out of an
// export releases them. The owner itself is the suite's header-only one (the plug-in
// takes only this header of the suite's core and links nothing of it); the plug-in adds
// the owners that only it needs.
#pragma once

#include "../core/win_handles.h"

#include <windows.h>

namespace plw {

using z7::procAddress;
using z7::unique_file;
using z7::unique_handle;
using z7::unique_hkey;
using z7::unique_hmodule;
using z7::unique_local;
using z7::unique_resource;

using unique_sid = unique_resource<z7::detail::NullTraits<PSID, ::FreeSid>>;
// A COM interface pointer the plug-in holds for one call.
namespace detail {
inline void releaseUnknown(IUnknown* object) { object->Release(); }
} // namespace detail
template <typename I>
using unique_com = unique_resource<z7::detail::NullTraits<I*, detail::releaseUnknown>>;

} // namespace plw
