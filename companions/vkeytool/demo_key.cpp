#include "demo_key.h"

namespace z7::vkeytool {

vkey::VirtualKey demoKey()
{
    vkey::VirtualKey key;
    key.serial = "PLW2026000000001";
    key.device = "QT2026A1";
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
