// Late-bound calls as a script host makes them: an object created by its ProgID, a
// member found by name and invoked through IDispatch with BSTR arguments.
#pragma once

#include "com_ptr.h"

#include <string>
#include <vector>

namespace z7::perf {

com_ptr<IDispatch> createByProgId(const wchar_t* progId);
DISPID dispatchId(IDispatch* object, const wchar_t* name);

// The member's own result code (the exception's code when it raised one); everything
// the call hands back is freed.
HRESULT invoke(
    IDispatch* object, DISPID id, WORD flags, const std::vector<std::wstring>& arguments = {});

} // namespace z7::perf
