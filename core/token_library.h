// The token library "Z7Token_PLW.dll": its six functions, bound by name for the
// length of one operation and released with the binding on every path.
#pragma once

#include "token_abi.h"
#include "win_handles.h"

namespace z7 {

inline constexpr const wchar_t kTokenModuleName[] = L"Z7Token_PLW.dll";

struct TokenFunctions {
    QuillT_GetSlotList_fn getSlotList = nullptr;
    QuillT_GetDeviceInfo_fn getDeviceInfo = nullptr;
    QuillT_Login_fn login = nullptr;
    QuillT_ChangePin_fn changePin = nullptr;
    QuillT_InitToken_fn initToken = nullptr;
    QuillT_ManTokenParam_fn manTokenParam = nullptr;
};

class TokenLibrary {
public:
    // Loads the module and resolves all six names; bound() tells whether every step
    // worked. A module that lacks a name is freed at once.
    explicit TokenLibrary(const wchar_t* moduleName = kTokenModuleName);
    TokenLibrary(const TokenLibrary&) = delete;
    TokenLibrary& operator=(const TokenLibrary&) = delete;

    bool bound() const { return bound_; }
    const TokenFunctions& functions() const { return functions_; }
    // Frees the module now; the functions are unusable afterwards.
    void release();

private:
    unique_hmodule module_;
    TokenFunctions functions_;
    bool bound_ = false;
};

} // namespace z7
