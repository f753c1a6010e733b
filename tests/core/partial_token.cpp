// A token library that lacks QuillT_InitToken: binding it must fail before any call.
#include "token_abi.h"

using namespace z7;

extern "C" {
TokenResult Z7_CALL QuillT_GetSlotList(std::uint32_t, std::uint32_t*, std::uint32_t* count)
{
    *count = 1;
    return 0;
}
TokenResult Z7_CALL QuillT_GetDeviceInfo(std::uint32_t, std::uint32_t, void*) { return 0; }
TokenResult Z7_CALL QuillT_Login(std::uint32_t, std::uint32_t, const std::uint8_t*, std::uint32_t)
{
    return 0;
}
TokenResult Z7_CALL QuillT_ChangePin(std::uint32_t, std::uint32_t, const std::uint8_t*,
    std::uint32_t, const std::uint8_t*, std::uint32_t)
{
    return 0;
}
TokenResult Z7_CALL QuillT_ManTokenParam(std::uint32_t, std::uint32_t, void*) { return 0; }
}
