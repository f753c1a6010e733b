// The plain way to cut every occurrence of a text out of a content, quadratic, as the
// reference that the one-pass removal is held to: search from the start, remove the first
// occurrence, search again from the start until nothing is found.
#pragma once

#include <string>

namespace plw::test {

inline std::string removeByRestartingSearch(std::string content, const std::string& text)
{
    if (text.empty())
        return content;
    for (auto at = content.find(text); at != std::string::npos; at = content.find(text))
        content.erase(at, text.size());
    return content;
}

} // namespace plw::test
