#include "server_csp.h"

#include <new>

namespace z7::com {
namespace {

// Plain pointer: nothing runs when the module unloads.
CspBinding* g_binding = nullptr;

} // namespace

CspBinding& serverCsp()
{
    if (auto* bound = static_cast<CspBinding*>(InterlockedCompareExchangePointer(
            reinterpret_cast<void**>(&g_binding), nullptr, nullptr)))
        return *bound;
    auto* made = new CspBinding();
    // Two apartments may bind at once: the first binding stays.
    if (auto* first = static_cast<CspBinding*>(InterlockedCompareExchangePointer(
            reinterpret_cast<void**>(&g_binding), made, nullptr))) {
        delete made;
        return *first;
    }
    return *made;
}

void releaseServerCsp()
{
    delete static_cast<CspBinding*>(
        InterlockedExchangePointer(reinterpret_cast<void**>(&g_binding), nullptr));
}

} // namespace z7::com
