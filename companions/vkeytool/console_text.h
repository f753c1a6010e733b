// Text output of z7vkey: UTF-8 as bytes to files and pipes, as UTF-16 to a console.
#pragma once

#include <string_view>

namespace z7::vkeytool {

void writeOutput(std::string_view utf8);
void writeError(std::string_view utf8);

} // namespace z7::vkeytool
