/*
 * Fills a buffer from the system-preferred cryptographic generator through BCryptGenRandom.
 */
#include "system_random.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>

namespace z7::web {

bool systemRandomBytes(void* out, std::size_t size)
{
    // Sizes beyond ULONG cannot be passed; a zero size allows a null buffer.
    if (size > ULONG_MAX || (size && !out))
        return false;
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, static_cast<PUCHAR>(out),
        static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

} // namespace z7::web
