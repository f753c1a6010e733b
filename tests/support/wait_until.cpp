/*
 * Polls a condition: `done` is always asked at least once, even with zero milliseconds, and the
 * deadline is checked only after an answer of false.
 */
#include "wait_until.h"

#include <chrono>

namespace z7::test {

bool waitUntil(const std::function<bool()>& done, DWORD milliseconds, DWORD pace)
{
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Sleep(pace);
    }
    return true;
}

} // namespace z7::test
