// Test support: the key links of the certificates in a store of the current user.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace z7::test {

struct StoreLink {
    std::wstring provider;
    std::wstring container;
    DWORD keySpec = 0;
};

// Every certificate's key link in the current user's system store `store`.
std::vector<StoreLink> storeLinks(const wchar_t* store);

} // namespace z7::test
