// A PIN pad library that has Pinpad_Indicator but lacks Pinpad_GetKeyInfo. Its indicator
// answers success and counts its calls, so a binding that calls it anyway is seen.
#include "pad_records.h"
#include "token_abi.h"

#include <cstdint>

using namespace z7;

namespace {
std::int32_t indicatorCalls = 0;
} // namespace

extern "C" {

std::int32_t Z7_CALL Pinpad_Indicator(std::uintptr_t, void*, const PadKey*, void*)
{
    ++indicatorCalls;
    return 0;
}

std::int32_t Z7_CALL Pinpad_Param(const std::uint32_t*, std::uint32_t) { return 0; }

std::int32_t Z7_CALL NoKeyInfo_IndicatorCalls() { return indicatorCalls; }

} // extern "C"
