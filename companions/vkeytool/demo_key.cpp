#include "demo_key.h"

#include <cstdio>

namespace z7::vkeytool {

vkey::VirtualKey demoKey(std::uint32_t number)
{
    char serial[32];
    std::snprintf(serial, sizeof serial, "PLW2026%09lu", static_cast<unsigned long>(number));
    vkey::VirtualKey key;
    key.serial = serial;
    key.device = "QT2026A" + std::to_string(number);
    key.label = "\xE6\x88\x91\xE7\x9A\x84U\xE7\x9B\xBE"; // 我的U盾, "my U-shield"
    key.pin = "52525252"; // the factory PIN: the tool will ask for a new one
    key.languageMask = 0x0300;
    key.charsetMask = 0x0300;
    key.memory1 = 65536;
    key.memory2 = 32768;
    key.count = 1;
    return key;
}

} // namespace z7::vkeytool
