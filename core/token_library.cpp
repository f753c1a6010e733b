/*
 * Binds the token library by name. The constructor loads the module, resolves all six exports and
 * keeps them only when every one resolved. release() clears the pointers and the flag before
 * freeing the module.
 */
#include "token_library.h"

namespace z7 {

TokenLibrary::TokenLibrary(const wchar_t* moduleName)
{
    module_.reset(LoadLibraryW(moduleName));
    if (!module_)
        return;
    HMODULE m = module_.get();
    functions_.getSlotList = procAddress<QuillT_GetSlotList_fn>(m, "QuillT_GetSlotList");
    functions_.getDeviceInfo = procAddress<QuillT_GetDeviceInfo_fn>(m, "QuillT_GetDeviceInfo");
    functions_.login = procAddress<QuillT_Login_fn>(m, "QuillT_Login");
    functions_.changePin = procAddress<QuillT_ChangePin_fn>(m, "QuillT_ChangePin");
    functions_.initToken = procAddress<QuillT_InitToken_fn>(m, "QuillT_InitToken");
    functions_.manTokenParam = procAddress<QuillT_ManTokenParam_fn>(m, "QuillT_ManTokenParam");
    const TokenFunctions& f = functions_;
    bound_ = f.getSlotList && f.getDeviceInfo && f.login && f.changePin && f.initToken
        && f.manTokenParam;
    if (!bound_)
        release();
}

void TokenLibrary::release()
{
    // Cleared before the module goes, so functions() never hands out pointers into an unloaded
    // module.
    functions_ = {};
    bound_ = false;
    module_.reset();
}

} // namespace z7
