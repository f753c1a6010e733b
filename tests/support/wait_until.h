// Test support: waiting for a condition that another process or thread brings about.
#pragma once

#include <windows.h>

#include <functional>

namespace z7::test {

// Asks `done` until it answers true (true) or `milliseconds` have passed (false), sleeping
// `pace` milliseconds between two questions.
bool waitUntil(const std::function<bool()>& done, DWORD milliseconds, DWORD pace = 20);

} // namespace z7::test
