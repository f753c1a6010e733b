/*
 * Declares the token library's exports with C linkage for import-table binding and gives them to
 * the tool as one TokenFunctions table; linkedToken builds that table on its first call and
 * returns the same instance after that.
 */
#include "token_linked.h"

extern "C" {
__declspec(dllimport) z7::TokenResult Z7_CALL
    QuillT_GetSlotList(std::uint32_t present, std::uint32_t* slots, std::uint32_t* count);
__declspec(dllimport) z7::TokenResult Z7_CALL
    QuillT_GetDeviceInfo(std::uint32_t slot, std::uint32_t mask, void* record);
__declspec(dllimport) z7::TokenResult Z7_CALL QuillT_Login(
    std::uint32_t slot, std::uint32_t user, const std::uint8_t* pin, std::uint32_t length);
__declspec(dllimport) z7::TokenResult Z7_CALL
    QuillT_ChangePin(std::uint32_t slot, std::uint32_t user, const std::uint8_t* oldPin,
        std::uint32_t oldLength, const std::uint8_t* newPin, std::uint32_t newLength);
__declspec(dllimport) z7::TokenResult Z7_CALL
    QuillT_ManTokenParam(std::uint32_t slot, std::uint32_t id, void* data);
}

namespace z7::tool {

const TokenFunctions& linkedToken()
{
    // The entry between QuillT_ChangePin and QuillT_ManTokenParam is left null, so a caller must
    // test it before calling.
    static const TokenFunctions functions { QuillT_GetSlotList, QuillT_GetDeviceInfo, QuillT_Login,
        QuillT_ChangePin, nullptr, QuillT_ManTokenParam };
    return functions;
}

} // namespace z7::tool
